#include "Input/NKeyBindings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Base/PLog.h"
#include "Input/KeyNames.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

namespace {

class NKeyBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_temp.Path());
        m_oldSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
    }

    void TearDown() override {
        GetLog()->SetSink(m_oldSink);
        SetPathRoot("");
    }

    void WriteFile(const std::string& name, const std::string& text) { m_temp.Write(name, text); }

    std::string ReadFile(const std::string& name) { return m_temp.Read(name); }

    // Loads the text as Actions.cfg.
    void Load(CNKeyBindings& bindings, const std::string& text) {
        WriteFile("Actions.cfg", text);
        ASSERT_EQ(bindings.LoadActions("Actions.cfg"), 0);
    }

    static std::string Bound(const CNKeyBindings& bindings, const char* keyName) {
        const CPKeyBinding& record = bindings.GetKeyboardBinding(FindKeyCode(keyName));
        return record.isBound ? record.text : "-";
    }

    CTempDir m_temp{"quellrun-bindings"};
    std::vector<std::string> m_log;
    CPLog::Sink m_oldSink;
};

TEST_F(NKeyBindingsTest, ReadsKeyAndNumericLinesWithTheTextConventions) {
    CNKeyBindings bindings;
    Load(bindings,
         "// bindings\r\n"
         "fire;Fire;LCtrl;false\r\n"
         "/*\r\nturbo;Turbo;T;false\r\n*/\r\n"
         "  left ; Steer left ; NumPad 4 ; false  \r\n"
         "\r\n"
         "pad;Pad button;5;true\r\n"
         "brake;Brake;Space\n");

    EXPECT_EQ(Bound(bindings, "LCtrl"), "fire");
    EXPECT_EQ(bindings.GetKeyboardBinding(0x1D).keyText, "LCtrl");
    EXPECT_EQ(Bound(bindings, "NumPad 4"), "left");
    EXPECT_EQ(Bound(bindings, "Space"), "brake");    // a missing flag is a key name
    EXPECT_EQ(Bound(bindings, "T"), "-");            // commented out
    EXPECT_EQ(Bound(bindings, "5"), "-");            // numeric lines bind no key

    const CPKeyBinding& numeric = bindings.GetNumericBinding(5);
    EXPECT_TRUE(numeric.isBound && numeric.isNumeric);
    EXPECT_EQ(numeric.text, "pad");
    EXPECT_EQ(numeric.keyText, "");

    EXPECT_EQ(bindings.GetActionList(), (std::vector<std::string>{"fire", "left", "pad", "brake"}));
    const CPKeyBinding& left = bindings.GetActionMap().at("left");
    EXPECT_EQ(left.text, "Steer left");
    EXPECT_EQ(left.code, 0x4B);
    EXPECT_EQ(bindings.GetActionMap().at("pad").code, 5);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(NKeyBindingsTest, LaterLinesWinPerKeyAndPerActionButEveryLineIsKept) {
    CNKeyBindings bindings;
    Load(bindings,
         "fire;Fire;A;false\n"
         "jump;Jump;A;false\n"      // same key: only jump is sent
         "boost;Boost;B;false\n"
         "boost;Boost;C;false\n");  // same action: both keys send it until written back
    EXPECT_EQ(Bound(bindings, "A"), "jump");
    EXPECT_EQ(Bound(bindings, "B"), "boost");
    EXPECT_EQ(Bound(bindings, "C"), "boost");
    EXPECT_EQ(bindings.FormatActions(),
              "fire;Fire;A;false\r\njump;Jump;A;false\r\nboost;Boost;C;false\r\nboost;Boost;C;false\r\n");

    // Written and read back, only the later key of boost is bound.
    ASSERT_EQ(bindings.SaveActions("Actions.cfg"), 0);
    ASSERT_EQ(bindings.LoadActions("Actions.cfg"), 0);
    EXPECT_EQ(Bound(bindings, "B"), "-");
    EXPECT_EQ(Bound(bindings, "C"), "boost");
}

TEST_F(NKeyBindingsTest, BadLinesNeverReachOutsideTheTables) {
    CNKeyBindings bindings;
    Load(bindings, "pad;Pad;127;true\n");
    Load(bindings,
         "high;High;128;true\n"
         "huge;Huge;99999999999999999999;true\n"
         "negative;Negative;-1;true\n"
         "esc;Escape;esc;false\n"          // names are case-sensitive
         "none;None;;false\n"
         "junk;Junk;abc;true\n"            // read as atoi reads it: 0
         "undefined;Undefined;undefined key;false\n");

    // Codes outside the numeric table fill no record but keep their line, as unknown names do.
    EXPECT_EQ(bindings.GetActionList(), (std::vector<std::string>{"high", "huge", "negative", "esc", "none",
                                                                  "junk", "undefined"}));
    EXPECT_EQ(m_log.size(), 5u);   // three numeric codes, two unknown key names
    EXPECT_EQ(Bound(bindings, "Esc"), "-");
    EXPECT_EQ(bindings.GetKeyboardBinding(0).text, "undefined");   // code 0 is never pressed
    EXPECT_TRUE(bindings.GetNumericBinding(127).isBound);          // numeric table is not reset
    EXPECT_EQ(bindings.GetNumericBinding(127).text, "pad");
    EXPECT_EQ(bindings.GetNumericBinding(0).text, "junk");
    // Every line is written back: unknown names as read, numeric codes as unsigned bytes.
    EXPECT_EQ(bindings.FormatActions(),
              "high;High;128;true\r\n"
              "huge;Huge;255;true\r\n"
              "negative;Negative;255;true\r\n"
              "esc;Escape;esc;false\r\n"
              "none;None;;false\r\n"
              "junk;Junk;0;true\r\n"
              "undefined;Undefined;undefined key;false\r\n");
}

// What the file names is echoed quoted, printable and short, however long or binary it is.
TEST_F(NKeyBindingsTest, DiagnosticsQuoteAndShortenTheFilesText) {
    CNKeyBindings bindings;
    const std::string longName(1 << 20, 'k');
    Load(bindings, "fire;Fire;" + longName + ";false\n"
                   "j\x1b[2Jump;Jump;Up\x07;false\n"
                   "pad;Pad;" + std::string(100, '9') + ";true\n");
    EXPECT_EQ(m_log, (std::vector<std::string>{
                         "[Input] Actions.cfg: action \"fire\": no key is named \"" + std::string(80, 'k') +
                             "...\", it binds no key",
                         "[Input] Actions.cfg: action \"j?[2Jump\": no key is named \"Up?\", it binds no key",
                         "[Input] Actions.cfg: action \"pad\": numeric code \"" + std::string(80, '9') +
                             "...\" is outside 0 to 127, it binds nothing",
                     }));
}

TEST_F(NKeyBindingsTest, MissingFileKeepsTheBindings) {
    CNKeyBindings bindings;
    Load(bindings, "fire;Fire;LCtrl;false\n");
    EXPECT_LT(bindings.LoadActions("Missing.cfg"), 0);
    EXPECT_EQ(Bound(bindings, "LCtrl"), "fire");
    EXPECT_EQ(bindings.GetActionList().size(), 1u);
}

TEST_F(NKeyBindingsTest, KeysNamedBySeparatorsSurviveAWriteAndRead) {
    CNKeyBindings bindings;
    Load(bindings,
         "semi;Semi;\";\";false\n"
         "comma;Comma, the key;\",\";false\n"
         "quote;\"Say \"\"hi\"\"\";\"'\";false\n"
         "pad;Pad;7;true\n"
         "enter;Enter;NumPad Enter;false\n"
         // Comment pairs reach a field only split by quotes; written as they are, they would
         // drop the line (and "/*" every line after it) at the next read.
         "web;http:/\"\"/x;A;false\n"
         "open;/\"\"*;B;false\n"
         "close;\"a;*\"/;C;false\n");
    ASSERT_EQ(Bound(bindings, ";"), "semi");
    ASSERT_EQ(bindings.GetActionMap().at("web").text, "http://x");
    ASSERT_EQ(bindings.GetActionMap().at("close").text, "a;*/");
    ASSERT_EQ(Bound(bindings, ","), "comma");

    ASSERT_EQ(bindings.SaveActions("Actions.cfg"), 0);
    EXPECT_EQ(ReadFile("Actions.cfg"),
              "semi;Semi;\";\";false\r\n"
              "comma;\"Comma, the key\";\",\";false\r\n"
              "quote;\"Say \"\"hi\"\"\";';false\r\n"
              "pad;Pad;7;true\r\n"
              "enter;Enter;NumPad Enter;false\r\n"
              "web;http:/\"\"/x;A;false\r\n"
              "open;/\"\"*;B;false\r\n"
              "close;\"a;*\"/;C;false\r\n");

    CNKeyBindings reread;
    ASSERT_EQ(reread.LoadActions("Actions.cfg"), 0);
    EXPECT_EQ(reread.FormatActions(), bindings.FormatActions());
    EXPECT_EQ(Bound(reread, ";"), "semi");
    EXPECT_EQ(Bound(reread, ","), "comma");
    EXPECT_EQ(reread.GetActionMap().at("comma").text, "Comma, the key");
    EXPECT_EQ(reread.GetActionMap().at("quote").text, "Say \"hi\"");
    EXPECT_EQ(Bound(reread, "C"), "close");
    EXPECT_EQ(reread.GetActionMap().at("open").text, "/*");
}

TEST_F(NKeyBindingsTest, SetActionMovesTheKeyInTheActionMapOnly) {
    CNKeyBindings bindings;
    Load(bindings, "fire;Fire;LCtrl;false\njump;Jump;Space;false\n");

    bindings.SetAction("Fire", "Space", true);
    EXPECT_EQ(bindings.GetActionMap().at("fire").keyText, "Space");
    EXPECT_EQ(bindings.GetActionMap().at("fire").code, 0x39);
    EXPECT_EQ(bindings.GetActionMap().at("jump").keyText, UNDEFINED_KEY_NAME);
    EXPECT_EQ(bindings.GetActionMap().at("jump").text, "Jump");
    EXPECT_EQ(Bound(bindings, "Space"), "jump");   // the keys change only after a reload

    ASSERT_EQ(bindings.SaveActions("Actions.cfg"), 0);
    ASSERT_EQ(bindings.LoadActions("Actions.cfg"), 0);
    EXPECT_EQ(Bound(bindings, "Space"), "fire");
    EXPECT_EQ(Bound(bindings, "LCtrl"), "-");

    // Unknown key name: the labelled action keeps its key. Unknown label: only the holder loses.
    bindings.SetAction("Fire", "space", false);
    EXPECT_EQ(bindings.GetActionMap().at("fire").keyText, "Space");
    bindings.SetAction("Nobody", "Space", false);
    EXPECT_EQ(bindings.GetActionMap().at("fire").keyText, UNDEFINED_KEY_NAME);
}

}
