#pragma once

// Widgets made under the window design's component names: the name becomes objectName(), by
// which the handlers' tests find the widget.
//
//   L_Firm = Named<QLabel>(QStringLiteral("L_Firm"), GBx_System);
//   SBt_Inst = Named<QToolButton>(QStringLiteral("SBt_Inst"), Pn_Inst);

#include <QString>

#include <utility>

// A new W constructed from args (its usual constructor arguments, the parent last), named name.
template <typename W, typename... Args>
W* Named(const QString& name, Args&&... args)
{
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(name);
    return w;
}
