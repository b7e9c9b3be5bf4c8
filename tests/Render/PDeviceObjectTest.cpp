/*
 * Tests the device-loss registry behind CPDeviceObject. Each object adds itself to the list when
 * constructed, copies included, and is removed when destroyed. The static LoseAll and ResetAll
 * walks call every live object in construction order. CListener writes its name plus "lost" or
 * "reset" into a shared log, and its onLost hook lets a test change the list in the middle of a
 * walk.
 */
#include "Render/PDeviceObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class CListener : public CPDeviceObject {
public:
    CListener(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void OnLostDevice() override {
        m_log->push_back(m_name + " lost");
        if (onLost)
            onLost();
    }
    void OnResetDevice() override { m_log->push_back(m_name + " reset"); }

    std::function<void()> onLost;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST(PDeviceObject, WalksInConstructionOrderAndForgetsDestroyedListeners) {
    std::vector<std::string> log;
    CListener a("a", &log);
    auto b = std::make_unique<CListener>("b", &log);
    CListener c("c", &log);
    // b is destroyed before the walk, so the log and the count of 2 show it was taken off the
    // list.
    b.reset();

    CPDeviceObject::LoseAll();
    CPDeviceObject::ResetAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a lost", "c lost", "a reset", "c reset"}));
    EXPECT_EQ(CPDeviceObject::GetAll().size(), 2u);
}

TEST(PDeviceObject, ListenersMadeOrDestroyedDuringAWalkAreHandledSafely) {
    std::vector<std::string> log;
    CListener first("first", &log);
    auto doomed = std::make_unique<CListener>("doomed", &log);
    std::unique_ptr<CListener> late;
    // The first listener destroys the next one and makes a new one during the walk.
    first.onLost = [&] {
        doomed.reset();
        late = std::make_unique<CListener>("late", &log);
        first.onLost = nullptr;
    };

    CPDeviceObject::LoseAll();
    // "doomed" is absent because it was destroyed before its turn, and "late" is present because
    // an object made during the walk is still reached.
    EXPECT_EQ(log, (std::vector<std::string>{"first lost", "late lost"}));

    // A listener copied is listed on its own.
    CListener copy(first);
    // first, late and copy make three; the destroyed one is not counted.
    EXPECT_EQ(CPDeviceObject::GetAll().size(), 3u);
}

}  // namespace
