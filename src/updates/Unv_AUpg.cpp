/*
 * Builds the global self-upgrade dialog, whose closing never quits the application.
 */
#include "Unv_AUpg.h"

TUnvFAUpg* UnvFAUpg = nullptr;

TUnvFAUpg::TUnvFAUpg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnvFAUpg"));
    setAttribute(Qt::WA_QuitOnClose, false);
}
