#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// The shop's item records. Every record starts with the item's name and price and ends with its
// description key (a strings-table key), one further number and the first mission that offers
// it; the STAT_COUNT numbers between price and description differ by kind and are kept in
// record order (integers and reals alike, as the scripts receive them).
template <std::size_t N>
struct CPShopItem {
    static constexpr std::size_t STAT_COUNT = N;

    std::string name;
    int price = 0;
    std::array<double, N> stats{};
    std::string descriptionKey;
    int extra = 0;
    int level = 0;
};

struct CPWeaponInfo : CPShopItem<8> {};
struct CPMineInfo : CPShopItem<7> {};
struct CPSuperWeaponInfo : CPShopItem<0> {};
struct CPBumperInfo : CPShopItem<1> {};
struct CPEquipmentInfo : CPShopItem<1> {};
struct CPArmorInfo : CPShopItem<1> {};
struct CPEngineInfo : CPShopItem<5> {};

// One catalogue: its records in the order added, and a look-up by name. Nothing in the game
// fills a catalogue yet (no file describes the items), so every look-up misses; Add exists for
// a future item file and for tests.
template <class T>
class CPCatalogue {
public:
    // Appends the record; a later record of the same name takes over the name's look-up.
    void Add(const T& record);
    // The record of that name, or null. Never adds an entry.
    const T* Find(const std::string& name) const;
    const std::vector<T>& GetRecords() const { return m_records; }

private:
    std::vector<T> m_records;
    std::unordered_map<std::string, std::size_t> m_byName;
};

template <class T>
void CPCatalogue<T>::Add(const T& record) {
    m_byName[record.name] = m_records.size();
    m_records.push_back(record);
}

template <class T>
const T* CPCatalogue<T>::Find(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &m_records[it->second];
}
