#pragma once

// The data module. One instance for the whole run, created first at start-up and
// reached through UnvFDM; it owns the six catalogue connections.
//
//   ZConN   the main catalogue connection (console, option dialog, quick installer); factory 0
//   ZConL   spare; factory 1          ZConE  spare; factory 2
//   ZConFa  the update monitor's connection; its user sets its parameters; factory 3
//   ZConI   spare; factory 4          ZConK  spare; factory 5
//
// ZConN's parameters are the access settings (AccessSettings.h): the built-in values, descrambled,
// with KOR5100_CATALOGUE over them; keys left empty fall back to libpq's environment. The spare
// connections get the same parameters; ZConFa starts without any. Every connection has libpq's
// connect_timeout (5 s unless the settings name one) and keepalives, so an unreachable catalogue
// answers within seconds.
//
// While IsPing and Open_Envir run, the hour-glass shows (BusyCursor, the design's WCurs).

#include "PgConnection.h"

class TUnvFDM {
public:
    // Sets UnvFDM to this instance (when none is set) and runs DataModuleCreate.
    TUnvFDM();
    // Runs DataModuleDestroy; clears UnvFDM when it points here.
    ~TUnvFDM();
    TUnvFDM(const TUnvFDM&) = delete;
    TUnvFDM& operator=(const TUnvFDM&) = delete;

    PgConnection ZConN;
    PgConnection ZConL;
    PgConnection ZConE;
    PgConnection ZConFa;
    PgConnection ZConI;
    PgConnection ZConK;

    // Disconnects ZConN and gives it (and the spare connections) the catalogue parameters; does
    // not connect.
    void DataModuleCreate();
    // Disconnects every connection.
    void DataModuleDestroy();

    // Connects ZConN when closed and checks that the catalogue answers; false on any error,
    // silently (the connection is then closed).
    bool IsPing();
    // Connects ZConN; false on any error, silently.
    bool Open_Envir();
    // Disconnects ZConN; closed already: nothing.
    void Close_Envir();

    // The connection of a query-factory number (0..5); nullptr for any other number.
    PgConnection* ConnectionByIndex(int conIdx);

    // The catalogue parameters as ZConN gets them: "DriverID=PG" followed by the access settings.
    static PgConnection::Parameters CatalogueParameters();
};

// The single instance; nullptr before it is created and after it is destroyed.
extern TUnvFDM* UnvFDM;
