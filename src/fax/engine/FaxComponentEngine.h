#pragma once

#include "fax/engine/TApdAbstractFax.h"

#include <QString>

// The machinery behind a fax component: the port's data channel, the fax session that
// runs T.30 on it, and the component's events. Private to the components.
namespace tollvane::fax {

// What is known of the current (or last) fax call.
struct FaxCallRecord {
    QString remoteId;
    int bitRate = 0;
    bool ecm = false;
    int error = ecOK;
    QString errorText;
    int pagesDone = 0;
    int pagesInJob = 0;
    int pageInProgress = 0;
    long pageBytesSent = 0;
    long pageBytesTotal = 0;
};

struct TApdAbstractFax::Engine {
    explicit Engine(TApdAbstractFax *component) : component(component) {}

    bool inProgress() const { return running; }
    const FaxCallRecord &call() const { return record; }
    void cancel();
    void portGone();

    // Raise ecPortNotOpen when the component's port carries no data channel.
    void startReceive();
    void startSend();

    TApdAbstractFax *component;
    FaxCallRecord record;
    bool running = false;
};

} // namespace tollvane::fax
