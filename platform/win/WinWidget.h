#pragma once
// The widget template every host widget is made from: a Qt class whose
// events pass through its window's host first.

#include "platform/win/WinHost.h"

#include <QEvent>

template <class Base>
class WinWidget : public Base, public WinWidgetBase {
public:
    using Base::Base;
    bool BaseEvent(QEvent* event) override { return Base::event(event); }

protected:
    bool event(QEvent* event) override
    {
        if (m_host && m_host->HandleEvent(event))
            return true;
        return Base::event(event);
    }
};
