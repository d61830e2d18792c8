#pragma once

#include <QString>

// The interface of the small module the loader's tests load.
struct EchoModule {
    int version;
    QString (*echo)(const QString &text);
};
