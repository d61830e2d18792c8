#include "app/LineStateIndicator.h"

#include "line/service/TelephonyService.h"

#include <QStringList>

namespace tollvane::app {

namespace {

QString describe(line::LineCondition condition, const QString &detail)
{
    const QString why = detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail);
    switch (condition) {
    case line::LineCondition::Registering:
        return QStringLiteral("正在注册……");
    case line::LineCondition::Registered:
        return QStringLiteral("已注册");
    case line::LineCondition::Refused:
        return QStringLiteral("注册被拒绝") + why;
    case line::LineCondition::Unreachable:
        return QStringLiteral("注册服务器无法连接") + why;
    case line::LineCondition::Unusable:
        return QStringLiteral("线路无法使用") + why;
    }
    return {};
}

} // namespace

LineStateIndicator::LineStateIndicator(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("sbLine"));
    hide();
}

void LineStateIndicator::watch(line::TelephonyService *service)
{
    if (service == m_service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service)
        connect(m_service, &line::TelephonyService::lineConditionChanged, this, &LineStateIndicator::refresh);
    refresh();
}

void LineStateIndicator::refresh()
{
    QStringList parts;
    if (m_service)
        for (const auto &report : m_service->lineConditions())
            parts << report.lineName + QStringLiteral("：") + describe(report.condition, report.detail);
    setText(parts.join(QStringLiteral("    ")));
    setToolTip(parts.join(QLatin1Char('\n')));
    setVisible(!parts.isEmpty());
}

} // namespace tollvane::app
