#include <string>
#include <vector>

#include "GameScriptTestSupport.h"
#include "Level/Data/PGameData.h"

namespace {

using gamescripttest::GameScriptFixture;

template <class T>
T Item(const std::string& name, int price, int level, const std::string& description = "") {
    T item;
    item.name = name;
    item.price = price;
    item.level = level;
    item.descriptionKey = description;
    for (std::size_t i = 0; i < item.stats.size(); ++i)
        item.stats[i] = static_cast<double>(i) + 0.5;
    item.extra = 9;
    return item;
}

// Lua that records the count and the names a name function returns.
std::string ListOf(const std::string& function) {
    return "local n, t = " + function + "('extra') R(n, table.concat(t, ','))";
}

class PShopScriptFunctions : public GameScriptFixture {
protected:
    CPGameData& Data() { return *m_gameData; }
};

TEST_F(PShopScriptFunctions, EmptyCataloguesOfferNothing) {
    for (const char* function : {"GetWeaponNames", "GetMineNames", "GetSuperWeaponNames", "GetBumperNames",
                                 "GetEquipmentNames", "GetArmorNames", "GetEngineNames"}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(RunLine(ListOf(function)), "0 ");
    }
    EXPECT_EQ(RunLine("R(IsValidGameDataName('gun'), select('#', GetWeaponInfo('gun')))"), "false 0");
}

// Items are offered up to the current mission, or up to 15 with the difficulty flag, unless the
// shop set-up has them; the lists are built whatever arguments come along.
TEST_F(PShopScriptFunctions, OffersByMissionAndLeavesOutWhatIsFitted) {
    for (const char* name : {"gun", "cannon", "laser", "late"})
        Data().GetWeapons().Add(Item<CPWeaponInfo>(name, 100, name == std::string("late") ? 16 : 2));
    for (const char* name : {"repair", "radar", "shield"})
        Data().GetEquipment().Add(Item<CPEquipmentInfo>(name, 50, 1));
    Data().GetSuperWeapons().Add(Item<CPSuperWeaponInfo>("bomb", 500, 1));
    Data().GetMines().Add(Item<CPMineInfo>("mine", 10, 15));
    CPCarSetup shop;
    shop.weapon3 = "cannon";
    shop.equipment2 = "radar";
    shop.superWeaponCount = 2;
    Data().SetShopCarSetup(shop);

    const struct {
        int mission;
        bool isDifficult;
        const char* weapons;
        const char* mines;
    } cases[] = {
        {1, false, "0 ", "0 "},
        {2, false, "2 gun,laser", "0 "},
        {16, false, "3 gun,laser,late", "1 mine"},
        {1, true, "2 gun,laser", "1 mine"},
        {20, true, "2 gun,laser", "1 mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mission);
        Data().SetCurrentMission(c.mission);
        Data().SetDifficultFlag(c.isDifficult);
        EXPECT_EQ(RunLine(ListOf("GetWeaponNames")), c.weapons);
        EXPECT_EQ(RunLine(ListOf("GetMineNames")), c.mines);
    }
    EXPECT_EQ(RunLine(ListOf("GetEquipmentNames")), "2 repair,shield");
    EXPECT_EQ(RunLine(ListOf("GetSuperWeaponNames")), "1 bomb") << "a count below 3";
    shop.superWeaponCount = 3;
    Data().SetShopCarSetup(shop);
    EXPECT_EQ(RunLine(ListOf("GetSuperWeaponNames")), "0 ");
}

// A record's texts come from the strings table (a missing key is entered empty); its numbers
// follow in record order; a name the catalogue lacks gives nothing.
TEST_F(PShopScriptFunctions, InfoReadsTheRecord) {
    Data().GetWeapons().Add(Item<CPWeaponInfo>("gun", 100, 1, "gun_text"));
    Data().GetBumpers().Add(Item<CPBumperInfo>("ram", 30, 1, "ram_text"));
    Data().GetEngines().Add(Item<CPEngineInfo>("v8", 700, 1, "v8_text"));
    Data().GetSuperWeapons().Add(Item<CPSuperWeaponInfo>("bomb", 500, 1, "bomb_text"));
    const std::string strings = "gun~Machine gun\nram_text~Front ram\n";
    Data().ReadStrings(strings.data(), strings.size());

    EXPECT_EQ(RunLine("R(GetWeaponInfo('gun'))"), "Machine gun 100 0.5 1.5 2.5 3.5 4.5 5.5 6.5 7.5  9");
    EXPECT_EQ(RunLine("R(GetBumperInfo('ram'))"), " 30 0.5 Front ram 9");
    EXPECT_EQ(RunLine("R(GetEngineInfo('v8'))"), " 700 0.5 1.5 2.5 3.5 4.5  9");
    EXPECT_EQ(RunLine("R(GetSuperWeaponInfo('bomb'))"), " 500  9");
    EXPECT_EQ(RunLine("R(select('#', GetArmorInfo('ram')), select('#', GetWeaponInfo()))"), "0 0");
    EXPECT_EQ(RunLine("R(IsValidGameDataName('v8'), IsValidGameDataName('V8'))"), "true false");
}

TEST_F(PShopScriptFunctions, MoneyAndSetups) {
    Sent("gamemenu");
    EXPECT_EQ(RunLine("SetMoney(2.5) R(GetMoney())"), "2.5");
    EXPECT_EQ(Sent("gamemenu"), std::vector<std::string>{"change_money 2.50"});
    RunLine("SetMoney(-0.004)");
    EXPECT_EQ(Sent("gamemenu"), std::vector<std::string>{"change_money -0.00"});

    EXPECT_EQ(RunLine("SetCarInfo('w1', 'w2', 'w3', 'e1', 'e2', 'b', 'en', 'ar', 'su', 2.9, 'mi') R(GetCarInfo())"),
              "w1 w2 w3 e1 e2 b en ar su 2 mi");
    EXPECT_EQ(Data().GetShopCarSetup().armour, "ar");
    EXPECT_EQ(Data().GetBoughtCarSetup(), CPCarSetup());
    RunLine("CommitCarSettings()");
    EXPECT_EQ(Data().GetBoughtCarSetup(), Data().GetShopCarSetup());
    EXPECT_EQ(RunLine("R(GetCarInfo())"), "w1 w2 w3 e1 e2 b en ar su 2 mi") << "the shop set-up stays";
    EXPECT_EQ(RunLine("SetCarInfo('only') R(GetCarInfo())"), "only         0 ");
}

// AutoSetting buys the best affordable preset from 3 x mission - 1 down, with the value of the
// shop set-up counted as money; it starts at the last preset when the list is shorter.
TEST_F(PShopScriptFunctions, AutoSettingBuysTheBestAffordablePreset) {
    Data().GetWeapons().Add(Item<CPWeaponInfo>("cheap", 100, 1));
    Data().GetWeapons().Add(Item<CPWeaponInfo>("mid", 300, 1));
    Data().GetWeapons().Add(Item<CPWeaponInfo>("dear", 900, 1));
    for (const char* weapon : {"cheap", "mid", "dear", "dear"}) {
        CPCarSetup preset;
        preset.weapon1 = weapon;
        preset.weapon2 = weapon == std::string("dear") ? "mid" : "";
        Data().AddPresetSetup(preset);
    }
    CPCarSetup shop;
    shop.weapon1 = "cheap";
    const struct {
        int mission;
        float money;
        const char* bought;
        const char* moneyAfter;
    } cases[] = {
        {1, 200.0f, "mid", "change_money 0.00"},     // presets 2 down: "dear,mid" too dear, "mid" fits
        {1, 50.0f, "cheap", "change_money 50.00"},   // only the first
        {5, 2000.0f, "dear", "change_money 900.00"}, // from the last preset the list holds
        {1, -150.0f, "", ""},                        // none affordable
        {0, 5000.0f, "", ""},                        // no preset before the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.money);
        Data().SetShopCarSetup(shop);
        Data().SetCurrentMission(c.mission);
        Data().SetMoney(c.money);
        Sent("gamemenu");
        RunLine("AutoSetting()");
        const std::vector<std::string> sent = Sent("gamemenu");
        EXPECT_EQ(sent.empty() ? "" : sent[0], c.moneyAfter);
        EXPECT_EQ(Data().GetShopCarSetup().weapon1, *c.bought ? c.bought : "cheap");
    }
}

}
