// The settings store.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "shell/settingsstore.h"
#include "text/windows1252.h"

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

std::string W(const char* utf8) {
    return *Utf8ToWindows1252(utf8);
}

}  // namespace

TEST_F(SettingsStore, FirstRunGivesEmptyValues) {
    for (const char* name : {"U1", "U2", "MC"}) EXPECT_EQ(ReadSetting(registry, name), "") << name;
}

TEST_F(SettingsStore, RoundTripWithAccents) {
    WriteSetting(registry, "U1", "http://www.hotel-plage.example/");
    WriteSetting(registry, "MC", W("été à l'hôtel"));
    EXPECT_EQ(ReadSetting(registry, "U1"), "http://www.hotel-plage.example/");
    EXPECT_EQ(ReadSetting(registry, "MC"), W("été à l'hôtel"));
    // A second store on the same file sees them: they outlive the program.
    EXPECT_EQ(ReadSetting(Registry(), "MC"), W("été à l'hôtel"));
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
