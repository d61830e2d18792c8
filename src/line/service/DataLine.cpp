#include "line/service/DataLine.h"

#include <map>

namespace tollvane::line {

DataLine::DataLine(std::shared_ptr<CallAudio> audio)
    : m_passthrough(false), m_audio(std::move(audio)), m_through(m_audio != nullptr)
{
}

DataLine::DataLine(Control control) : m_passthrough(true), m_control(std::move(control)) {}

DataLine::~DataLine() = default;

LineResult DataLine::answer()
{
    if (!m_passthrough)
        return ServiceError::OperationUnavail;
    if (m_closed || m_through)
        return ServiceError::InvalidCallState;
    m_answerArmed = true;
    return m_control.answer ? m_control.answer() : ServiceError::OperationUnavail;
}

LineResult DataLine::dial(const QString &number)
{
    if (!m_passthrough)
        return ServiceError::OperationUnavail;
    if (m_closed || m_through)
        return ServiceError::InvalidCallState;
    m_answerArmed = false;
    return m_control.dial ? m_control.dial(number) : ServiceError::OperationUnavail;
}

void DataLine::hangUp()
{
    m_answerArmed = false;
    if (m_passthrough && !m_closed && m_control.hangUp)
        m_control.hangUp();
}

void DataLine::close()
{
    if (m_closed)
        return;
    hangUp();
    m_closed = true;
    m_through = false;
    emit lineEvent(Event::Closed);
}

void DataLine::connectAudio(std::shared_ptr<CallAudio> audio)
{
    if (m_closed)
        return;
    m_answerArmed = false;
    m_audio = std::move(audio);
    m_through = m_audio != nullptr;
    emit lineEvent(Event::Connected);
}

void DataLine::report(Event event)
{
    if (m_closed)
        return;
    if (event == Event::HungUp || event == Event::Busy || event == Event::NoAnswer)
        m_through = false;
    emit lineEvent(event);
}

namespace {
std::map<int, std::shared_ptr<DataLine>> &registry()
{
    static std::map<int, std::shared_ptr<DataLine>> lines;
    return lines;
}
} // namespace

void registerDataLine(int handle, std::shared_ptr<DataLine> line)
{
    registry()[handle] = std::move(line);
}

void unregisterDataLine(int handle)
{
    auto &lines = registry();
    auto it = lines.find(handle);
    if (it == lines.end())
        return;
    std::shared_ptr<DataLine> line = std::move(it->second);
    lines.erase(it);
    line->close();
}

std::shared_ptr<DataLine> dataLine(int handle)
{
    auto &lines = registry();
    auto it = lines.find(handle);
    return it == lines.end() ? nullptr : it->second;
}

} // namespace tollvane::line
