#pragma once

// The program's side of the SIP line. It links no SIP library: the provider lives in
// the "sip" module (line/sip/SipModule.h), loaded when the first SIP line is set up.
namespace tollvane::line::sip {

// Makes "sip" known to the telephony service's provider registry. A SIP section of
// telephony.ini is refused unless the file is private to its owner, and its keys are
// checked, before the module is loaded. `module` names the module to load (tests name
// a missing one).
void registerSipProvider(const char *module = "sip");

} // namespace tollvane::line::sip
