#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class MessageBoxes;

// Read-only lookups in the desktop's registry, with the contract of GetKeyValue: a root key, the
// path of a key under it, the name of a value; the value's text on success.
class Registry {
public:
    static constexpr quint32 localMachine = 0x80000002; // HKEY_LOCAL_MACHINE

    virtual ~Registry() = default;
    // True when the value was read; keyVal then holds it. On failure keyVal becomes empty.
    virtual bool GetKeyValue(quint32 keyRoot, const QString &keyName, const QString &subKeyRef, QString &keyVal) = 0;
};

// The registry of a desktop that has none: the system information key's "PATH" names the first
// system information program found on the PATH; nothing else is there.
class DesktopRegistry : public Registry {
public:
    bool GetKeyValue(quint32 keyRoot, const QString &keyName, const QString &subKeyRef, QString &keyVal) override;
};

namespace SystemInfo {

inline constexpr char infoKey[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr char locationKey[] = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr char unavailable[] = "System Information Is Unavailable At This Time";

// Starts a program by its path, with no shell; false when it could not be started.
using Starter = std::function<bool(const QString &program)>;
bool startDetached(const QString &program);

// "System Info...": starts the tool the registry names, or says it is unavailable.
void StartSysInfo(Registry &registry, const Starter &start, MessageBoxes &boxes);

} // namespace SystemInfo
