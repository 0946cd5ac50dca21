#include "shell/settingsstore.h"

#include <random>

std::string ReadSetting(const Registry& registry, const std::string& name) {
    std::string value = registry.ReadString(RegistryHive::LocalMachine, ProgramKey, name).value_or("");
    // An empty value counts as missing, so an emptied program setting lets the family key's value
    // show through.
    if (value.empty()) value = registry.ReadString(RegistryHive::LocalMachine, FamilyKey, name).value_or("");
    return value;
}

void WriteSetting(Registry& registry, const std::string& name, const std::string& value) {
    registry.WriteString(RegistryHive::LocalMachine, ProgramKey, name, value);
}

std::string UserIdentifier(const Registry& registry) {
    return ReadSetting(registry, "Usr");
}

void StoreUserIdentifier(Registry& registry, const std::string& address) {
    WriteSetting(registry, "Usr", address);
}

std::string InfoSessionId(Registry& registry) {
    std::string id = ReadSetting(registry, "IdS");
    if (!id.empty()) return id;
    std::random_device random;
    std::uniform_int_distribution<int> digit(0, 15);
    // Sixteen draws from 0 to 15 index the digit string; for example draws 10 and 3 start the id
    // with "a3". The id is stored, so later calls read it back.
    for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[digit(random)];
    WriteSetting(registry, "IdS", id);
    return id;
}
