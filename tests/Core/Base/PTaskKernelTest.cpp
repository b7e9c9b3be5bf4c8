/*
 * Drives the task kernel through scripted frames and checks when tasks run, stop, suspend and get
 * freed. A recording task appends its name to a shared trace on each update and can run a callback
 * in the middle of a walk. An end marker with the highest priority closes each frame with "|" and
 * flags every task after a set number of frames. A scripted pump feeds messages to the main loop.
 * Each case works on a fresh kernel, and the fixture also holds tasks by reference so that its raw
 * pointers stay valid.
 */
#include "Core/Base/PTaskKernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PMessagePump.h"

namespace {

// Holds the update order across all tasks; SetUp clears it and Trace joins it with spaces.
std::vector<std::string> g_trace;
// Stop count per task name, written by the destructor, so a test sees whether a task was freed and
// how often it had been stopped by then.
std::map<std::string, int> g_stopsAtDestruction;

// Records its updates in g_trace; m_onUpdate lets a test act in the middle of a walk.
class CTestTask : public CPTask {
public:
    CTestTask(std::string name, int priority) : CPTask(priority), m_name(std::move(name)) {}
    // Leaves the priority to CPTask's default; the priority table below shows that it runs after
    // 400 and before 10000.
    explicit CTestTask(std::string name) : m_name(std::move(name)) {}
    ~CTestTask() override { g_stopsAtDestruction[m_name] = m_stops; }

    int GetSize() const override { return static_cast<int>(sizeof(*this)); }
    std::string GetClassName() const override { return "CTestTask"; }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    // A refusing task fails before the base Start runs, so AddTask sees a failed start.
    bool Start() override { return !m_refusesStart && CPTask::Start(); }
    void Update() override {
        ++m_updates;
        // Unnamed tasks update without leaving a trace entry.
        if (!m_name.empty())
            g_trace.push_back(m_name);
        if (m_onUpdate)
            m_onUpdate(*this);
    }
    // Counts every call, including those the kernel makes itself, before passing on to the base
    // Stop.
    void Stop() override {
        ++m_stops;
        CPTask::Stop();
    }
    // Suspend and Resume only count calls; the tests read the counts to see whether the kernel
    // called them.
    void Suspend() override { ++m_suspends; }
    void Resume() override { ++m_resumes; }

    const std::string m_name;
    std::function<void(CTestTask&)> m_onUpdate;
    bool m_refusesStart = false;
    int m_updates = 0;
    int m_stops = 0;
    int m_suspends = 0;
    int m_resumes = 0;
};

// A message queue played back one step per Peek. An exhausted queue has no messages; a loop
// that keeps pumping far too long gets a close so that a broken kernel fails instead of hanging.
class CScriptedPump : public CPMessagePump {
public:
    enum class Kind { NONE, MESSAGE, QUIT };
    struct Step {
        Kind kind;
        std::function<void()> action;
    };

    // After 1000 peeks the script is replaced, once, by a message that kills all tasks and
    // reactivates the application, followed by a quit.
    bool Peek() override {
        if (++m_peeks > 1000 && !m_hasGivenUp) {
            ADD_FAILURE() << "main loop did not end";
            m_hasGivenUp = true;
            m_steps = {{Kind::MESSAGE, [] { g_taskKernel->KillAllTasks(); g_appActive = true; }}, {Kind::QUIT, {}}};
        }
        if (m_steps.empty())
            return false;
        // A NONE step is used up by this Peek and reports no message, so the loop goes on to run a
        // frame.
        if (m_steps.front().kind == Kind::NONE) {
            m_steps.pop_front();
            return false;
        }
        return true;
    }
    bool Get() override {
        // Keeps the step for TranslateAndDispatch; a QUIT step makes Get return false, which ends
        // the loop.
        m_current = m_steps.front();
        m_steps.pop_front();
        return m_current.kind != Kind::QUIT;
    }
    void TranslateAndDispatch() override {
        if (m_current.action)
            m_current.action();
    }

    std::deque<Step> m_steps;
    // Counted on every Peek, including those that find no message.
    int m_peeks = 0;

private:
    Step m_current{Kind::NONE, {}};
    bool m_hasGivenUp = false;
};

class PTaskKernel : public ::testing::Test {
protected:
    // The new kernel becomes g_taskKernel, through which the callbacks reach it.
    void SetUp() override {
        g_appActive = true;
        g_trace.clear();
        g_stopsAtDestruction.clear();
        m_kernel = new CPTaskKernel;
    }
    void TearDown() override {
        // The test's references are dropped before the kernel is deleted and garbage collected, so
        // every task is freed now and its destructor records its stops. Cases that rerun TearDown
        // and SetUp rely on this to start empty.
        m_held.clear();
        delete m_kernel;
        CollectGarbage();
        g_appActive = true;
    }

    // Adds a task held by the test as well as by the kernel.
    CTestTask* Add(const std::string& name, int priority) {
        // The test's reference is taken first, so the returned raw pointer stays valid even if the
        // kernel refuses or drops the task.
        CTestTask* task = new CTestTask(name, priority);
        m_held.push_back(task);
        EXPECT_TRUE(m_kernel->AddTask(m_held.back()));
        return task;
    }
    // Marks the end of every frame with "|" and flags every task after the given frame.
    void EndAfterFrames(int frames) {
        // INT_MAX puts the marker after every other task in each walk, so its update count is the
        // frame count.
        CTestTask* end = Add("|", INT_MAX);
        end->m_onUpdate = [frames](CTestTask& self) {
            if (self.m_updates == frames)
                g_taskKernel->KillAllTasks();
        };
    }
    std::string Trace() const {
        std::string text;
        for (const std::string& entry : g_trace)
            text += (text.empty() ? "" : " ") + entry;
        return text;
    }
    std::string ActiveNames() const {
        std::string text;
        for (const CPRef<CPTask>& task : m_kernel->GetActiveTasks())
            text += (text.empty() ? "" : " ") + static_cast<CTestTask*>(task.Get())->m_name;
        return text;
    }

    CPTaskKernel* m_kernel = nullptr;
    std::vector<CPRef<CTestTask>> m_held;
};

// Lower priority values run first, negatives included, and equal priorities keep the order they
// were added in: a 12, b 10, c 12 gives b a c.
TEST_F(PTaskKernel, RunsByPriorityAndEqualPrioritiesInOrderOfAdding) {
    const struct {
        std::vector<std::pair<const char*, int>> tasks;   // priority -1: the default
        const char* want;
    } cases[] = {
        {{{"a", 12}, {"b", 10}, {"c", 12}}, "b a c |"},
        {{{"render", 10000}, {"default", -1}, {"physics", 400}}, "physics default render |"},
        {{{"x", -5}, {"y", 0}, {"z", -5}}, "x z y |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // TearDown then SetUp gives each case a fresh kernel and empty records.
        TearDown();
        SetUp();
        for (const auto& [name, priority] : c.tasks) {
            CTestTask* task = priority == -1 ? new CTestTask(name) : new CTestTask(name, priority);
            m_held.push_back(task);
            ASSERT_TRUE(m_kernel->AddTask(m_held.back()));
        }
        EndAfterFrames(1);
        EXPECT_EQ(m_kernel->Execute(), 0);
        EXPECT_EQ(Trace(), c.want);
        EXPECT_TRUE(m_kernel->GetActiveTasks().empty());
    }
}

// A resumed task at priority 12 goes after b, already at 12, rather than back to its former place
// ahead of it.
TEST_F(PTaskKernel, ResumedTaskGoesBehindItsEquals) {
    CTestTask* a = Add("a", 12);
    Add("b", 12);
    Add("c", 20);
    m_kernel->ResumeTask(m_held[0]);   // not suspended: nothing
    m_kernel->SuspendTask(m_held[0]);
    m_kernel->SuspendTask(m_held[0]);  // no longer active: nothing
    EXPECT_EQ(a->m_suspends, 1);
    EXPECT_EQ(ActiveNames(), "b c");
    EXPECT_FALSE(m_kernel->AddTask(m_held[0]));   // still running
    ASSERT_EQ(m_kernel->GetSuspendedTasks().size(), 1u);

    m_kernel->ResumeTask(m_held[0]);
    // The earlier resume of a task that was not suspended never reached Resume, so the count is
    // one.
    EXPECT_EQ(a->m_resumes, 1);
    EXPECT_EQ(ActiveNames(), "b a c");
    EXPECT_TRUE(m_kernel->GetSuspendedTasks().empty());
}

// AddTask refuses null, a task whose Start fails and a task that is already running, and none of
// them gets listed.
TEST_F(PTaskKernel, AddTaskRejectsNullAndRefusedStarts) {
    EXPECT_FALSE(m_kernel->AddTask(nullptr));
    CPRef<CTestTask> refusing(new CTestTask("refusing", 10));
    refusing->m_refusesStart = true;
    EXPECT_FALSE(m_kernel->AddTask(refusing));
    Add("running", 10);
    EXPECT_FALSE(m_kernel->AddTask(m_held[0]));
    EXPECT_EQ(ActiveNames(), "running");
}

TEST_F(PTaskKernel, KillAllTasksEmptiesTheListAndTheLoopEndsWithoutQuit) {
    CPRef<CTestTask> a(new CTestTask("a", 10));
    a->m_onUpdate = [](CTestTask& self) {
        if (self.m_updates == 2)
            g_taskKernel->KillAllTasks();
    };
    ASSERT_TRUE(m_kernel->AddTask(a));
    ASSERT_TRUE(m_kernel->AddTask(new CTestTask("b", 20)));   // held by the kernel only
    CTestTask* suspended = Add("suspended", 30);
    // m_held[0] is the task named "suspended", the first one added through Add.
    m_kernel->SuspendTask(m_held[0]);
    EndAfterFrames(100);
    std::vector<std::string> hooks;
    // Reads whether b was already destroyed when the hook runs, which shows that collection came
    // before the hooks.
    m_kernel->AddAfterLoopHook([&] { hooks.push_back("first:" + std::to_string(g_stopsAtDestruction.count("b"))); });
    m_kernel->AddAfterLoopHook([&] { hooks.push_back("second"); });

    EXPECT_EQ(m_kernel->Execute(), 0);
    // b and the end marker come after a, so they leave in the walk that flagged them.
    EXPECT_EQ(Trace(), "a b | a");
    EXPECT_EQ(a->m_stops, 1);
    EXPECT_EQ(g_stopsAtDestruction["b"], 1);   // collected inside the loop
    EXPECT_EQ(hooks, (std::vector<std::string>{"first:1", "second"}));
    // KillAllTasks leaves the suspended list alone: that task is neither stopped nor unlisted.
    EXPECT_EQ(suspended->m_stops, 0);
    EXPECT_TRUE(suspended->IsRunning());
    EXPECT_EQ(m_kernel->GetSuspendedTasks().size(), 1u);
}

// A change made during a walk counts at once for places the walk has not reached, and from the
// next frame for places it has passed. For example, t stopped or suspended at 30 misses frame 1, n
// added at 30 runs in frame 1, and n added at 10 first runs in frame 2.
TEST_F(PTaskKernel, ChangesInTheMiddleOfAWalk) {
    enum class Action { STOP_TARGET, ADD_TASK, SUSPEND_TARGET, SUSPEND_SELF };
    // The acting task "c" has priority 20 and acts in the first frame only.
    const struct {
        const char* name;
        Action action;
        int targetPriority;   // of "t"
        int addedPriority;    // of "n", added by ADD_TASK
        const char* want;
    } cases[] = {
        {"stop earlier task", Action::STOP_TARGET, 10, 0, "t c | c |"},
        {"stop later task", Action::STOP_TARGET, 30, 0, "c | c |"},
        {"add behind", Action::ADD_TASK, 10, 30, "t c n | t c n |"},
        {"add ahead", Action::ADD_TASK, 30, 10, "c t | n c t |"},
        {"suspend later task", Action::SUSPEND_TARGET, 30, 0, "c | c |"},
        {"suspend itself", Action::SUSPEND_SELF, 30, 0, "c t | t |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CTestTask* target = Add("t", c.targetPriority);
        CTestTask* actor = Add("c", 20);
        CPRef<CTestTask> added(new CTestTask("n", c.addedPriority));
        // SuspendTask takes a reference, so the target is also held as a CPRef for the callback.
        CPRef<CTestTask> targetRef(target);
        actor->m_onUpdate = [&, action = c.action](CTestTask& self) {
            if (self.m_updates != 1)
                return;
            switch (action) {
            case Action::STOP_TARGET: target->Stop(); break;
            case Action::ADD_TASK: EXPECT_TRUE(g_taskKernel->AddTask(added)); break;
            case Action::SUSPEND_TARGET: g_taskKernel->SuspendTask(targetRef); break;
            // Suspending itself does not cut the walk short: t still runs after it in frame 1, and
            // then alone in frame 2.
            case Action::SUSPEND_SELF: g_taskKernel->SuspendTask(&self); break;
            }
        };
        EndAfterFrames(2);
        m_kernel->Execute();
        EXPECT_EQ(Trace(), c.want);
    }
}

// Stopping a task and adding it again in one frame cancels the stop and keeps one list entry. t at
// 30 runs once in frame 1, not twice, and the stop in frame 2 removes it for good.
TEST_F(PTaskKernel, TaskStoppedAndAddedAgainInOneFrameKeepsOneEntry) {
    // The actor "c" (priority 20) stops "t" and adds it again in frame 1, and stops it in frame 2.
    const struct {
        const char* name;
        int targetPriority;
        const char* want;
    } cases[] = {
        {"target already passed", 10, "t c | t c | c |"},
        {"target still ahead", 30, "c t | c | c |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CTestTask* target = Add("t", c.targetPriority);
        CTestTask* actor = Add("c", 20);
        actor->m_onUpdate = [&](CTestTask& self) {
            if (self.m_updates == 1) {
                target->Stop();
                EXPECT_TRUE(g_taskKernel->AddTask(m_held[0]));
                // The re-add clears the stop request made just before.
                EXPECT_FALSE(target->IsStopRequested());
            } else if (self.m_updates == 2) {
                target->Stop();
            }
        };
        EndAfterFrames(3);
        m_kernel->Execute();
        EXPECT_EQ(Trace(), c.want);
        EXPECT_EQ(target->m_stops, 3);   // two by the actor, one by the walk that unlinks it
    }
}

// Adding a task again at a new priority moves its single entry. Moved behind the walk's position,
// t runs a second time in frame 1; moved ahead of it, t misses frame 1 and leads frame 2. Staying
// in place, as from 22 to 24 between c at 20 and o at 25, changes nothing.
TEST_F(PTaskKernel, TaskAddedAgainAtAnotherPriorityMovesItsOneEntry) {
    // In frame 1, "t" is stopped and added again at a new priority, by the actor "c" (priority
    // 20) or by itself; "o" (priority 25) stays where it is.
    const struct {
        const char* name;
        int from, to;
        bool isSelf;
        const char* want;
        const char* listed;   // after the last frame's walk
    } cases[] = {
        {"moved behind, already passed", 10, 30, false, "t c o t | c o t |", "c o t"},
        {"moved ahead, still to come", 30, 10, false, "c o | t c o |", "t c o"},
        {"moved by itself", 10, 30, true, "t c o t | c o t |", "c o t"},
        {"between its neighbours", 22, 24, false, "c t o | c t o |", "c t o"},
        {"same priority", 30, 30, true, "c o t | c o t |", "c o t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CTestTask* target = Add("t", c.from);
        CTestTask* actor = Add("c", 20);
        Add("o", 25);
        // Stop, SetPriority and AddTask are called in this order on the still-listed task, whether
        // the actor or the task itself does it.
        auto readd = [&, to = c.to] {
            target->Stop();
            target->SetPriority(to);
            EXPECT_TRUE(g_taskKernel->AddTask(m_held[0]));
        };
        (c.isSelf ? target : actor)->m_onUpdate = [&, readd](CTestTask& self) {
            if (self.m_updates == 1)
                readd();
        };
        CTestTask* end = Add("|", INT_MAX);
        std::string listed;
        // The marker records the list at each of its updates; the last record is taken before the
        // kill, so it shows where t ended up.
        end->m_onUpdate = [&](CTestTask& self) {
            listed = ActiveNames();
            listed.resize(listed.size() - 2);   // without the end marker itself
            if (self.m_updates == 2)
                g_taskKernel->KillAllTasks();
        };
        m_kernel->Execute();
        EXPECT_EQ(Trace(), c.want);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(target->m_stops, 2);   // one by the re-add, one by the walk that unlinks it
    }
}

// While the application is inactive, the loop still pumps messages and collects garbage, and
// g_deltaTime reads zero, but no task updates. A reference dropped in that time frees its task
// without a stop.
TEST_F(PTaskKernel, InactiveApplicationPumpsAndCollectsButRunsNoTask) {
    CTestTask* task = Add("a", 10);
    EndAfterFrames(1);
    CPRef<CTestTask> dropped(new CTestTask("dropped", 1));
    float deltaWhileInactive = -1.0f;
    size_t traceWhileInactive = 99;
    int stopsOfDropped = -1;
    CScriptedPump pump;
    using Kind = CScriptedPump::Kind;
    pump.m_steps = {
        {Kind::MESSAGE, [&] { g_appActive = false; g_deltaTime = 0.5f; dropped = nullptr; }},
        {Kind::NONE, {}},
        {Kind::MESSAGE, [&] {
             // Runs after the inactive frame that the NONE step let through, so it sees that
             // frame's effects.
             deltaWhileInactive = g_deltaTime;
             traceWhileInactive = g_trace.size();
             stopsOfDropped = g_stopsAtDestruction.count("dropped") ? g_stopsAtDestruction["dropped"] : -1;
         }},
        {Kind::MESSAGE, [] { g_appActive = true; }},
    };
    m_kernel->SetMessagePump(&pump);
    m_kernel->Execute();
    EXPECT_EQ(deltaWhileInactive, 0.0f);
    EXPECT_EQ(traceWhileInactive, 0u);
    EXPECT_EQ(stopsOfDropped, 0);   // collected while inactive, never stopped
    // Once the application is active again and the script is empty, one frame runs and the end
    // marker flags all tasks.
    EXPECT_EQ(Trace(), "a |");
    EXPECT_EQ(task->m_stops, 1);
}

// A quit message ends Execute even while the application is inactive. The active case runs one
// frame at the NONE step before the kill, and the minimised case runs none. Peek is not called
// again after the QUIT step, which gives 3 and 4 peeks.
TEST_F(PTaskKernel, CloseEndsTheLoopWhetherActiveOrMinimised) {
    const struct {
        bool isMinimised;
        const char* want;
        int peeks;
    } cases[] = {
        {false, "a |", 3},
        {true, "", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isMinimised ? "minimised" : "active");
        TearDown();
        SetUp();
        CTestTask* task = Add("a", 12);
        CTestTask* timer = Add("timer", 10);
        EndAfterFrames(1000);
        CScriptedPump pump;
        using Kind = CScriptedPump::Kind;
        if (c.isMinimised)
            pump.m_steps.push_back({Kind::MESSAGE, [&] { g_taskKernel->SuspendTask(m_held[1]); g_appActive = false; }});
        pump.m_steps.push_back({Kind::NONE, {}});
        pump.m_steps.push_back({Kind::MESSAGE, [] { g_taskKernel->KillAllTasks(); }});
        pump.m_steps.push_back({Kind::QUIT, {}});
        bool hasHookRun = false;
        m_kernel->AddAfterLoopHook([&] { hasHookRun = true; });
        m_kernel->SetMessagePump(&pump);

        EXPECT_EQ(m_kernel->Execute(), 0);
        EXPECT_EQ(Trace(), c.isMinimised ? c.want : std::string("timer ") + c.want);
        EXPECT_EQ(pump.m_peeks, c.peeks);   // nothing is pumped after the quit message
        EXPECT_EQ(task->m_stops, 1);
        EXPECT_EQ(timer->m_stops, c.isMinimised ? 0 : 1);
        EXPECT_TRUE(m_kernel->GetActiveTasks().empty());
        EXPECT_TRUE(hasHookRun);
    }
}

// Deleting the kernel clears g_taskKernel and lets go of active and suspended tasks without
// calling Stop; the next collection frees both with zero stops.
TEST_F(PTaskKernel, DestructionReleasesTasksWithoutStoppingThem) {
    ASSERT_TRUE(m_kernel->AddTask(new CTestTask("active", 10)));
    CPRef<CTestTask> suspended(new CTestTask("suspended", 10));
    ASSERT_TRUE(m_kernel->AddTask(suspended));
    m_kernel->SuspendTask(suspended);
    // Drops the test's reference, so only the kernel holds the suspended task.
    suspended = nullptr;
    EXPECT_EQ(g_taskKernel, m_kernel);

    delete m_kernel;
    m_kernel = nullptr;
    EXPECT_EQ(g_taskKernel, nullptr);
    CollectGarbage();
    EXPECT_EQ(g_stopsAtDestruction, (std::map<std::string, int>{{"active", 0}, {"suspended", 0}}));
}

}
