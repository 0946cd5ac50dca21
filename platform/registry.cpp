#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <memory>


namespace {

QString HiveName(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                              : QStringLiteral("HKEY_CURRENT_USER");
}

#ifdef Q_OS_WIN
std::unique_ptr<QSettings> Open(RegistryHive hive, const std::string& key) {
    return std::make_unique<QSettings>(HiveName(hive) + "\\" + QString::fromStdString(key), QSettings::NativeFormat);
}
#else
// The INI file keeps the registry's layout: one group per hive and key path.
std::unique_ptr<QSettings> Open(RegistryHive hive, const std::string& key) {
    auto settings = std::make_unique<QSettings>(QString::fromStdString(Registry::StorePath()), QSettings::IniFormat);
    settings->beginGroup(HiveName(hive) + "/" + QString::fromStdString(key).replace('\\', '/'));
    return settings;
}
#endif

// Keys, names and values are UTF-8 in the program and Unicode in the store.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

QString ValueName(const std::string& name) {
    return QString::fromStdString(name);
}

}  // namespace

std::string Registry::StorePath() {
    const QString overridden = qEnvironmentVariable("QUENBY_REGISTRY");
    if (!overridden.isEmpty()) return Utf8(overridden);
    return Utf8(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       "/Quenby/registry.ini");
}

std::optional<std::string> Registry::ReadString(RegistryHive hive, const std::string& key,
                                                const std::string& name) const {
    const auto settings = Open(hive, key);
    const QVariant value = settings->value(ValueName(name));
    if (settings->status() != QSettings::NoError || !value.isValid()) return std::nullopt;
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return Utf8(value.toString());
}

std::optional<int> Registry::ReadInteger(RegistryHive hive, const std::string& key,
                                         const std::string& name) const {
    const auto settings = Open(hive, key);
    const QVariant value = settings->value(ValueName(name));
    if (settings->status() != QSettings::NoError || !value.isValid()) return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

bool Registry::WriteString(RegistryHive hive, const std::string& key, const std::string& name,
                           const std::string& value) {
#ifndef Q_OS_WIN
    const QFileInfo file(QString::fromStdString(StorePath()));
    if (!QDir().mkpath(file.absolutePath())) return false;
#endif
    const auto settings = Open(hive, key);
    settings->setValue(ValueName(name), QString::fromStdString(value));
    settings->sync();
    return settings->status() == QSettings::NoError;
}
