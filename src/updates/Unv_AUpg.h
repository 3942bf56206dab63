#pragma once

// The self-upgrade's form: created hidden at start-up, never shown; it carries the self-upgrade
// (SelfUpgrade) for the suite's programs, which call its public methods.

#include "SelfUpgrade.h"

#include <QDialog>

class TUnvFAUpg : public QDialog, public SelfUpgrade {
    Q_OBJECT

public:
    explicit TUnvFAUpg(QWidget* parent = nullptr);
};

extern TUnvFAUpg* UnvFAUpg;
