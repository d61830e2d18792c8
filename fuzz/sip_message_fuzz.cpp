// A SIP peer's bytes: libre decodes the message, our code reads the caller ID, the
// INFO digit and the SDP's audio line from it. None of it may crash or accept a bad
// media address.
#include "line/sip/SdpCheck.h"
#include "line/sip/SipHeaders.h"

#include <re.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tollvane::line::sip;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SdpMedia media = checkSdpAudio(bytes);
    if (media.ok && (media.port == 0 || media.address.isEmpty() || media.address == QLatin1String("0.0.0.0")))
        __builtin_trap();
    (void)infoDigit(bytes.left(40), bytes.mid(40));

    mbuf *mb = mbuf_alloc(size + 1);
    if (!mb)
        return 0;
    mbuf_write_mem(mb, data, size);
    mb->pos = 0;
    sip_msg *msg = nullptr;
    if (sip_msg_decode(&msg, mb) == 0) {
        const CallerId id = callerIdOf(msg);
        if (id.flags == 0)
            __builtin_trap(); // every caller gets a number, a name, Blocked or Unknown
        if (msg->mb && mbuf_get_left(msg->mb))
            (void)checkSdpAudio(QByteArray(reinterpret_cast<const char *>(mbuf_buf(msg->mb)),
                                           static_cast<qsizetype>(mbuf_get_left(msg->mb))));
        mem_deref(msg);
    }
    mem_deref(mb);
    return 0;
}
