#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// Parts of the program that pull in large libraries (the sound card, SIP, the tone
// generators) live in modules of their own, libtollvane-<name>.so, loaded the first time
// they are needed. A program that never touches them never loads those libraries, which
// keeps start-up short. A module is self-contained: it carries its own copy of the code
// it uses and exports one function, `tollvane_module_<name>`, which returns the module's
// interface (a table the caller's header names).
namespace tollvane::module {

class ModuleError : public std::runtime_error {
public:
    explicit ModuleError(const QString &message);
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The folders searched, in order: lib/tollvane beside the program's bin folder (an
// installed program), then the build tree's module folder.
QStringList folders();

// The interface of module `name`, loading it on first use; it stays loaded for the life
// of the process. Safe from any thread. Raises ModuleError when the module is missing or
// cannot be loaded.
const void *entry(const char *name);

template <class Interface> const Interface &load(const char *name)
{
    return *static_cast<const Interface *>(entry(name));
}

// Raises the error for a module built with another version of its interface.
[[noreturn]] void wrongVersion(const char *name, int found, int expected);

// As load(), for an interface with an `int version` member: a module left over
// from another build of the program is refused with a ModuleError, not called.
template <class Interface> const Interface &load(const char *name, int version)
{
    const Interface &loaded = load<Interface>(name);
    if (loaded.version != version)
        wrongVersion(name, loaded.version, version);
    return loaded;
}

} // namespace tollvane::module

// In a module's source: the function that hands out its interface.
#define TOLLVANE_MODULE_ENTRY(name, interfaceObject)                                                         \
    extern "C" __attribute__((visibility("default"))) const void *tollvane_module_##name()                   \
    {                                                                                                        \
        return &(interfaceObject);                                                                           \
    }
