#include "Unv_DM.h"

#include "AccessSettings.h"
#include "BusyCursor.h"
#include "DbError.h"

#include <algorithm>

TUnvFDM* UnvFDM = nullptr;

namespace {

// The text shown when KOR5100_CATALOGUE cannot be read; it never repeats the variable's value.
const QString MalformedSettings = QStringLiteral(
    "Zmienna środowiskowa KOR5100_CATALOGUE nie jest poprawnym opisem połączenia z katalogiem "
    "(\"host=... dbname=...\" albo postgresql://...). Popraw ją albo usuń i uruchom program ponownie.");

}

PgConnection::Parameters CatalogueParameters()
{
    PgConnection::Parameters overrides;
    const QString env = qEnvironmentVariable("KOR5100_CATALOGUE");
    if (!env.trimmed().isEmpty()) {
        try {
            overrides = PgConnection::parseConnectionString(env);
        } catch (const EDatabaseError& e) {
            throw EDatabaseError(e.className(), MalformedSettings);
        }
    }
    PgConnection::Parameters merged = BuiltInCatalogueParams();
    for (const auto& o : overrides) {
        const auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& p) { return p.first == o.first; });
        if (same != merged.end())
            same->second = o.second;
        else
            merged.append(o);
    }
    PgConnection::Parameters params{{QStringLiteral("DriverID"), QStringLiteral("PG")}};
    for (const auto& p : merged) {
        if (!p.second.isEmpty())
            params.append(p);
    }
    return params;
}

TUnvFDM::TUnvFDM()
{
    DataModuleCreate();
    // Set only now: a constructor that throws leaves no pointer to a module that never was.
    if (!UnvFDM)
        UnvFDM = this;
}

TUnvFDM::~TUnvFDM()
{
    DataModuleDestroy();
    if (UnvFDM == this)
        UnvFDM = nullptr;
}

void TUnvFDM::DataModuleCreate()
{
    const PgConnection::Parameters params = CatalogueParameters();
    for (PgConnection* c : {&ZConN, &ZConL, &ZConE, &ZConI, &ZConK}) {
        c->close();
        c->setParameters(params);
    }
    SetFaParams();
}

void TUnvFDM::SetFaParams()
{
    ZConFa.close();
    ZConFa.setParameters(CatalogueParameters());
    ZConFa.setParameter(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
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
