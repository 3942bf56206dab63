#pragma once

// Items of a popup menu made under the window design's names: the name becomes objectName(), by
// which the handlers' tests find the item.
//
//   Nowaopcja1 = MenuItem(ppMenu, QStringLiteral("Nowaopcja1"), QStringLiteral("Nowa Opcja Systemu"), this,
//                         &TSysFPPlk::Nowaopcja1Click);

#include <QAction>
#include <QMenu>
#include <QString>

// A new item at the end of menu, named name, showing caption.
inline QAction* MenuItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

// The same, choosing it runs receiver's handler.
template <typename R>
QAction* MenuItem(QMenu* menu, const QString& name, const QString& caption, R* receiver, void (R::*handler)())
{
    QAction* item = MenuItem(menu, name, caption);
    QObject::connect(item, &QAction::triggered, receiver, handler);
    return item;
}
