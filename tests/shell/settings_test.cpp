// The settings store.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <utility>
#include <vector>

#include "shell/settingsstore.h"

namespace {

// Points the registry stand-in at a file of the test's own.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        setenv("QUENBY_REGISTRY", (folder.path() + "/registry.ini").toLocal8Bit().constData(), 1);
    }
    void TearDown() override { unsetenv("QUENBY_REGISTRY"); }

    QTemporaryDir folder;
    Registry registry;
};

}  // namespace

TEST_F(SettingsStore, FirstRunGivesEmptyValues) {
    for (const char* name : {"U1", "U2", "MC"}) EXPECT_EQ(ReadSetting(registry, name), "") << name;
}

// Values are UTF-8 and kept whole, whatever their characters.
TEST_F(SettingsStore, RoundTripWithAccentsAndOtherScripts) {
    const std::vector<std::pair<const char*, std::string>> values = {
        {"U1", "http://www.hotel-plage.example/"},
        {"MC", "été à l'hôtel"},
        {"U2", "http://пример.example/страница"},
        {"DossierExport", "/home/ана/Документы/東京 €"},
    };
    for (const auto& [name, value] : values) WriteSetting(registry, name, value);
    for (const auto& [name, value] : values) {
        EXPECT_EQ(ReadSetting(registry, name), value) << name;
        // A second store on the same file sees them: they outlive the program.
        EXPECT_EQ(ReadSetting(Registry(), name), value) << name;
    }
}

// What the earlier program stored (the same Unicode store, written from its own texts) reads
// back as the same characters.
TEST_F(SettingsStore, ValuesStoredEarlierReadTheSame) {
    {
        QSettings earlier(folder.path() + "/registry.ini", QSettings::IniFormat);
        earlier.beginGroup(QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Quenby/zvqe"));
        earlier.setValue(QStringLiteral("MC"), QString::fromUtf8("Hôtel œuvre €"));
        earlier.setValue(QStringLiteral("Usr"), QStringLiteral("marie@example.fr"));
    }
    EXPECT_EQ(ReadSetting(registry, "MC"), "Hôtel œuvre €");
    EXPECT_EQ(UserIdentifier(registry), "marie@example.fr");
}

TEST_F(SettingsStore, FallsBackToTheFamilyKey) {
    registry.WriteString(RegistryHive::LocalMachine, FamilyKey, "U2", "http://famille.example/");
    registry.WriteString(RegistryHive::LocalMachine, FamilyKey, "MC", "famille");
    EXPECT_EQ(ReadSetting(registry, "U2"), "http://famille.example/");
    WriteSetting(registry, "MC", "");  // present but empty in the program's own key
    EXPECT_EQ(ReadSetting(registry, "MC"), "famille");
    WriteSetting(registry, "MC", "propre");
    EXPECT_EQ(ReadSetting(registry, "MC"), "propre");
}

TEST_F(SettingsStore, AnUnwritableStoreIsIgnored) {
    setenv("QUENBY_REGISTRY", "/dev/null/registry.ini", 1);
    Registry unwritable;
    EXPECT_FALSE(unwritable.WriteString(RegistryHive::LocalMachine, ProgramKey, "U1", "x"));
    WriteSetting(unwritable, "U1", "x");
    EXPECT_EQ(ReadSetting(unwritable, "U1"), "");
}
