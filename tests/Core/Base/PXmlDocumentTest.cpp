// Object descriptions: documents read through the engine's files (loose first, then packs) and
// parsed by TinyXML, with the reader's own rules for empty files, zero bytes and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include <tinyxml.h>

#include "Core/Base/PPackArchive.h"
#include "Core/Base/PXmlDocument.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

namespace {

const char* const CAR = "<?xml version=\"1.0\"?>\n<car><wheel radius=\"0.45\"/><camera height=\"2.5\"/></car>\n";

class PXmlDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { SetPathRoot(m_temp.Path()); }
    void TearDown() override {
        UnmountPacks();
        SetPathRoot("");
    }

    // A fresh object named after its description, loaded.
    bool Load(const std::string& name) {
        m_object = new CPGameObject("object");
        m_object->SetDescriptionName(name);
        return m_object->LoadDescription();
    }
    const TiXmlDocument& Document() const { return m_object->GetDescription(); }

    CTempDir m_temp{"qr-descriptions"};
    CPRef<CPGameObject> m_object;
};

TEST_F(PXmlDocumentTest, ALooseDescriptionWinsOverAPackedOne) {
    // The pack is made by the pack tool from a folder of its own.
    m_temp.Write("packsource/Descriptions/jeep.xml", "<car packed=\"1\"/>");
    m_temp.Write("packsource/Descriptions/Truck.XML", CAR);
    m_temp.MakeFolder("data");
    const std::string command = std::string(QRPACK_PATH) + " build " + m_temp.Host("packsource") + " " +
                                m_temp.Host("data/game1.dat") + " Data 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    m_temp.Write("Data/Descriptions/JEEP.xml", "<car loose=\"1\"/>");
    ASSERT_EQ(MountPacks(), S_OK);

    ASSERT_TRUE(Load("jeep.xml"));
    EXPECT_STREQ(Document().RootElement()->Attribute("loose"), "1");
    EXPECT_EQ(Document().RootElement()->Attribute("packed"), nullptr);
    EXPECT_STREQ(Document().Value(), "Data\\Descriptions\\jeep.xml");

    ASSERT_TRUE(Load("truck.xml"));
    double radius = 0;
    Document().RootElement()->FirstChildElement("wheel")->Attribute("radius", &radius);
    EXPECT_DOUBLE_EQ(radius, 0.45);
}

TEST_F(PXmlDocumentTest, EmptyZeroByteMalformedAndMissingFiles) {
    m_temp.Write("Data/Descriptions/empty.xml", "");
    m_temp.Write("Data/Descriptions/zero.xml", std::string("<car speed=\"7\"/>\0<broken", 24));
    m_temp.Write("Data/Descriptions/malformed.xml", "<car><wheel radius=\"1\"/><camera></car>");
    // Deep enough to overflow the parser's recursion: refused before parsing.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    m_temp.Write("Data/Descriptions/deep.xml", deep);
    const struct {
        const char* name;
        bool wantLoaded;
        int wantError;        // TinyXML's error id, 0 for none
        const char* wantRoot; // the first element parsed, null for none
    } cases[] = {
        {"empty.xml", false, 0, nullptr},
        {"zero.xml", true, 0, "car"},
        {"malformed.xml", false, TiXmlBase::TIXML_ERROR_READING_END_TAG, "car"},
        {"missing.xml", false, TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr},
        {"deep.xml", false, TiXmlBase::TIXML_ERROR, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.name), c.wantLoaded);
        EXPECT_EQ(Document().ErrorId(), c.wantError);
        EXPECT_EQ(Document().Error(), c.wantError != 0);
        const TiXmlElement* root = Document().RootElement();
        EXPECT_STREQ(root ? root->Value() : nullptr, c.wantRoot);
        EXPECT_EQ(Document().Value(), std::string("Data\\Descriptions\\") + c.name);
    }
    ASSERT_FALSE(Load("missing.xml"));
    EXPECT_STREQ(Document().ErrorDesc(), "Failed to open file");

    // Nesting within comments, CDATA and attribute values does not count; elements that close
    // themselves do not nest.
    std::string wide = "<root>";
    for (int i = 0; i < 1500; ++i)
        wide += "<leaf/><!-- <a> --><![CDATA[<a>]]><x v=\"<a>\"></x>";
    wide += "</root>";
    TiXmlDocument accepted;
    EXPECT_TRUE(ParseXmlBytes(accepted, wide.data(), wide.size(), TIXML_ENCODING_UNKNOWN));

    // Loading again replaces what an earlier load left, its error included.
    TiXmlDocument document;
    ASSERT_FALSE(LoadXmlDocument(document, "Data\\Descriptions\\malformed.xml", TIXML_ENCODING_UNKNOWN));
    ASSERT_TRUE(LoadXmlDocument(document, "Data\\Descriptions\\zero.xml", TIXML_ENCODING_UNKNOWN));
    EXPECT_FALSE(document.Error());
    EXPECT_EQ(document.RootElement()->NextSiblingElement(), nullptr);
}

}  // namespace
