#pragma once

#include <QString>

#include <cstdint>

// Values of the telephony service's line API. The numbers are the ones the line
// device and its status reports speak (message kinds, state bits, flags, errors).
namespace tollvane::line {

using LineAppHandle = std::uint32_t;
using LineHandle = std::uint32_t;
using CallHandle = std::uint32_t;
// Results: 0 success, a positive request id for an asynchronous call, or a
// negative service error (ServiceError).
using LineResult = std::int32_t;

constexpr std::uint32_t kApiVersion = 0x00010004;

// Message kinds delivered to the application's callback.
enum class LineMessageKind : std::uint32_t {
    AddressState = 0,
    CallInfo = 1,
    CallState = 2,
    Close = 3,
    DevSpecific = 4,
    DevSpecificFeature = 5,
    GatherDigits = 6,
    Generate = 7,
    LineDevState = 8,
    MonitorDigits = 9,
    MonitorMedia = 10,
    MonitorTone = 11,
    Reply = 12,
    Request = 13,
    Create = 19,
};

// One message. `device` is the call handle for call messages, the line handle for
// line messages and 0 for Create/Reply; `instance` is what the line was opened with.
struct LineMessage {
    LineMessageKind kind;
    std::uint32_t device = 0;
    std::uintptr_t instance = 0;
    std::uint32_t param1 = 0;
    std::uint32_t param2 = 0;
    std::uint32_t param3 = 0;
};

namespace CallStateBit {
constexpr std::uint32_t Idle = 0x1;
constexpr std::uint32_t Offering = 0x2;
constexpr std::uint32_t Accepted = 0x4;
constexpr std::uint32_t DialTone = 0x8;
constexpr std::uint32_t Dialing = 0x10;
constexpr std::uint32_t Ringback = 0x20;
constexpr std::uint32_t Busy = 0x40;
constexpr std::uint32_t SpecialInfo = 0x80;
constexpr std::uint32_t Connected = 0x100;
constexpr std::uint32_t Proceeding = 0x200;
constexpr std::uint32_t OnHold = 0x400;
constexpr std::uint32_t Conferenced = 0x800;
constexpr std::uint32_t OnHoldPendConf = 0x1000;
constexpr std::uint32_t OnHoldPendTransfer = 0x2000;
constexpr std::uint32_t Disconnected = 0x4000;
constexpr std::uint32_t Unknown = 0x8000;
} // namespace CallStateBit

namespace DisconnectMode {
constexpr std::uint32_t Normal = 0x1;
constexpr std::uint32_t Unknown = 0x2;
constexpr std::uint32_t Reject = 0x4;
constexpr std::uint32_t Busy = 0x20;
constexpr std::uint32_t NoAnswer = 0x40;
constexpr std::uint32_t BadAddress = 0x80;
} // namespace DisconnectMode

namespace LineDevStateBit {
constexpr std::uint32_t Other = 0x1;
constexpr std::uint32_t Ringing = 0x2;
constexpr std::uint32_t Connected = 0x4;
constexpr std::uint32_t Disconnected = 0x8;
constexpr std::uint32_t InService = 0x40;
constexpr std::uint32_t OutOfService = 0x80;
constexpr std::uint32_t Maintenance = 0x100;
constexpr std::uint32_t Open = 0x200;
constexpr std::uint32_t Close = 0x400;
constexpr std::uint32_t Reinit = 0x40000;
constexpr std::uint32_t Removed = 0x1000000;
constexpr std::uint32_t All = 0x1FFFFFF;
} // namespace LineDevStateBit

constexpr std::uint32_t kAllAddressStates = 0x1FF;

namespace MediaMode {
constexpr std::uint32_t Unknown = 0x2;
constexpr std::uint32_t InteractiveVoice = 0x4;
constexpr std::uint32_t AutomatedVoice = 0x8;
constexpr std::uint32_t DataModem = 0x10;
constexpr std::uint32_t G3Fax = 0x20;
} // namespace MediaMode

namespace BearerMode {
constexpr std::uint32_t Voice = 0x1;
constexpr std::uint32_t Speech = 0x2;
constexpr std::uint32_t Data = 0x8;
constexpr std::uint32_t Passthrough = 0x40;
} // namespace BearerMode

namespace Privilege {
constexpr std::uint32_t None = 0x1;
constexpr std::uint32_t Monitor = 0x2;
constexpr std::uint32_t Owner = 0x4;
} // namespace Privilege

namespace CallerIdFlag {
constexpr std::uint32_t Blocked = 0x1;
constexpr std::uint32_t OutOfArea = 0x2;
constexpr std::uint32_t Name = 0x4;
constexpr std::uint32_t Address = 0x8;
constexpr std::uint32_t Unknown = 0x20;
constexpr std::uint32_t Unavail = 0x40;
} // namespace CallerIdFlag

// Param1 of a CallInfo message: which parts of the call information changed.
namespace CallInfoStateBit {
constexpr std::uint32_t MediaMode = 0x100;
constexpr std::uint32_t CallerId = 0x8000;
} // namespace CallInfoStateBit

namespace DigitMode {
constexpr std::uint32_t Pulse = 0x1;
constexpr std::uint32_t Dtmf = 0x2;
} // namespace DigitMode

namespace CallParamFlag {
constexpr std::uint32_t Idle = 0x10;
} // namespace CallParamFlag

namespace AddressMode {
constexpr std::uint32_t AddressId = 0x1;
} // namespace AddressMode

namespace TranslateOption {
constexpr std::uint32_t CancelCallWaiting = 0x2;
} // namespace TranslateOption

// Line features reported in the device capabilities.
namespace LineFeature {
constexpr std::uint32_t DevSpecific = 0x1;
constexpr std::uint32_t Forward = 0x4;
constexpr std::uint32_t MakeCall = 0x8;
} // namespace LineFeature

// Service errors, numbered from 80000001 hex in the order of the line device's
// message table (the first of them "Already allocated").
namespace ServiceError {
constexpr LineResult Allocated = static_cast<LineResult>(0x80000001);
constexpr LineResult BadDeviceId = static_cast<LineResult>(0x80000002);
constexpr LineResult BearerModeUnavail = static_cast<LineResult>(0x80000003);
constexpr LineResult CallUnavail = static_cast<LineResult>(0x80000005);
constexpr LineResult DialFailed = static_cast<LineResult>(0x80000008);
constexpr LineResult IncompatibleApiVersion = static_cast<LineResult>(0x8000000C);
constexpr LineResult ResourceInUse = static_cast<LineResult>(0x8000000F);
constexpr LineResult InvalidAddress = static_cast<LineResult>(0x80000010);
constexpr LineResult InvalidAppHandle = static_cast<LineResult>(0x80000014);
constexpr LineResult InvalidBearerMode = static_cast<LineResult>(0x80000016);
constexpr LineResult InvalidCallHandle = static_cast<LineResult>(0x80000018);
constexpr LineResult InvalidCallParams = static_cast<LineResult>(0x80000019);
constexpr LineResult InvalidCallState = static_cast<LineResult>(0x8000001C);
constexpr LineResult InvalidDeviceClass = static_cast<LineResult>(0x80000023);
constexpr LineResult InvalidDigitMode = static_cast<LineResult>(0x80000027);
constexpr LineResult InvalidLineHandle = static_cast<LineResult>(0x8000002B);
constexpr LineResult InvalidMediaMode = static_cast<LineResult>(0x8000002F);
constexpr LineResult InvalidParameter = static_cast<LineResult>(0x80000032);
constexpr LineResult InvalidPointer = static_cast<LineResult>(0x80000035);
constexpr LineResult InvalidPrivilege = static_cast<LineResult>(0x80000036);
constexpr LineResult NoDevice = static_cast<LineResult>(0x80000042);
constexpr LineResult NoDriver = static_cast<LineResult>(0x80000043);
constexpr LineResult NoMemory = static_cast<LineResult>(0x80000044);
constexpr LineResult NotOwner = static_cast<LineResult>(0x80000046);
constexpr LineResult OperationFailed = static_cast<LineResult>(0x80000048);
constexpr LineResult OperationUnavail = static_cast<LineResult>(0x80000049);
constexpr LineResult ResourceUnavail = static_cast<LineResult>(0x8000004B);
constexpr LineResult StructureTooSmall = static_cast<LineResult>(0x8000004D);
constexpr LineResult Uninitialized = static_cast<LineResult>(0x80000050);
constexpr LineResult ReinitFailed = static_cast<LineResult>(0x80000052);
} // namespace ServiceError

struct LineDevCaps {
    QString lineName;
    std::uint32_t mediaModes = 0;
    std::uint32_t lineFeatures = 0;
    std::uint32_t bearerModes = 0;
    QString providerName; // "sim", "sip", ...
};

struct CallParams {
    std::uint32_t bearerMode = BearerMode::Voice;
    std::uint32_t mediaMode = MediaMode::AutomatedVoice;
    std::uint32_t flags = CallParamFlag::Idle;
    std::uint32_t addressMode = AddressMode::AddressId;
    std::uint32_t addressId = 0;
    std::uint32_t minRate = 0;
    std::uint32_t maxRate = 0;
};

struct CallInfo {
    std::uint32_t mediaMode = 0;
    std::uint32_t bearerMode = 0;
    std::uint32_t callerIdFlags = 0;
    QString callerIdNumber;
    QString callerIdName;
    QString calledNumber;
    std::uint32_t origin = 0; // 1 outbound, 4 inbound
};

struct CallStatus {
    std::uint32_t callState = 0; // one CallStateBit
    std::uint32_t callStateMode = 0;
};

} // namespace tollvane::line
