#include "Unv_DM.h"

#include "AccessSettings.h"
#include "BusyCursor.h"

#include <QtGlobal>

TUnvFDM* UnvFDM = nullptr;

TUnvFDM::TUnvFDM()
{
    if (!UnvFDM)
        UnvFDM = this;
    DataModuleCreate();
}

TUnvFDM::~TUnvFDM()
{
    DataModuleDestroy();
    if (UnvFDM == this)
        UnvFDM = nullptr;
}

PgConnection::Parameters TUnvFDM::CatalogueParameters()
{
    QString error;
    const ConnParams settings = CatalogueParams(&error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error)); // the text names no value of the variable
    PgConnection::Parameters params;
    params.append({QStringLiteral("DriverID"), QStringLiteral("PG")});
    for (const auto& p : settings)
        params.append(p);
    return params;
}

void TUnvFDM::DataModuleCreate()
{
    const PgConnection::Parameters params = CatalogueParameters();
    for (PgConnection* c : {&ZConN, &ZConL, &ZConE, &ZConI, &ZConK}) {
        c->close();
        c->setParameters(params);
    }
}

void TUnvFDM::DataModuleDestroy()
{
    for (PgConnection* c : {&ZConN, &ZConL, &ZConE, &ZConFa, &ZConI, &ZConK})
        c->close();
}

bool TUnvFDM::IsPing()
{
    BusyCursor busy;
    return ZConN.ping();
}

bool TUnvFDM::Open_Envir()
{
    BusyCursor busy;
    try {
        ZConN.open();
        return true;
    } catch (...) {
        return false;
    }
}

void TUnvFDM::Close_Envir() { ZConN.close(); }

PgConnection* TUnvFDM::ConnectionByIndex(int conIdx)
{
    switch (conIdx) {
    case 0: return &ZConN;
    case 1: return &ZConL;
    case 2: return &ZConE;
    case 3: return &ZConFa;
    case 4: return &ZConI;
    case 5: return &ZConK;
    default: return nullptr;
    }
}
