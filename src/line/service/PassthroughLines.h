#pragma once

#include "line/service/DataLine.h"
#include "line/service/LineProvider.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

// The passthrough calls of the telephony service. A call placed with the passthrough
// bearer and no number asks for no call at the provider: it is connected at once with no far end and
// holds the line for the port, as a modem handed to the program does. Its data line
// then answers a call that rings on that line or dials one through the provider; that
// call never reaches an application, only the data line hears of it.
//
// GUI thread (the service's provider events arrive there already).
namespace tollvane::line {

class PassthroughLines {
public:
    explicit PassthroughLines(std::vector<std::unique_ptr<LineProvider>> &providers);
    ~PassthroughLines();
    PassthroughLines(const PassthroughLines &) = delete;
    PassthroughLines &operator=(const PassthroughLines &) = delete;

    // A passthrough call `key` (the service's call handle) on a provider's line.
    std::shared_ptr<DataLine> open(std::uint32_t key, int provider, int providerLine);
    // Ends its call, if any, and closes its data line.
    void close(std::uint32_t key);
    // Its data line (null when `key` is not open).
    std::shared_ptr<DataLine> lineOf(std::uint32_t key) const;

    // Provider events. Each returns true when the event concerned a passthrough's call
    // (it is then consumed here).
    bool offered(int provider, int providerLine, ProviderCallId id);
    bool ring(int provider, ProviderCallId id);
    bool state(int provider, ProviderCallId id, std::uint32_t state, std::uint32_t mode);
    bool owns(int provider, ProviderCallId id) const;

private:
    struct Held {
        int provider;
        int providerLine;
        std::shared_ptr<DataLine> line;
        ProviderCallId call = 0; // the call on the line, 0 when none
        bool outgoing = false;
        bool connected = false;
        bool answering = false;
    };

    Held *heldFor(int provider, ProviderCallId id);
    LineResult answer(std::uint32_t key);
    LineResult dial(std::uint32_t key, const QString &number);
    void answerNow(Held &held);
    // The call on the line is over: drop and forget it at the provider.
    void endCall(Held &held);

    std::vector<std::unique_ptr<LineProvider>> &m_providers;
    std::map<std::uint32_t, Held> m_lines;
};

} // namespace tollvane::line
