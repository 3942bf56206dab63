#pragma once

// The data module. One instance for the whole run, created first at start-up and
// reached through UnvFDM; it owns the six catalogue connections.
//
//   ZConN   the main catalogue connection (console, option dialog, quick installer); factory 0
//   ZConL   spare; factory 1          ZConE  spare; factory 2
//   ZConFa  the update monitor's connection; factory 3
//   ZConI   spare; factory 4          ZConK  spare; factory 5
//
// ZConN's parameters are "DriverID=PG" and the access settings: the built-in values, descrambled
// (AccessSettings.h), with KOR5100_CATALOGUE over them, read by libpq's own parser (a connection
// string "host=db dbname=kor5100 ..." or a postgresql:// URI). Each key it gives replaces the
// built-in value, keys it adds are added; a key whose final value is empty is left out, so that
// libpq's environment (PGHOST, PGPORT, PGUSER, PGPASSWORD, ...) and ~/.pgpass apply to it (an
// override "password=''" therefore drops a built-in password). The spare connections get the same
// parameters, ZConFa too with "CharacterSet=UTF8" after them (the client encoding is UTF8 on every
// connection anyway), so that no connection falls back to libpq's default server. Every
// connection has libpq's
// connect_timeout (5 s unless the settings name one) and keepalives, so an unreachable catalogue
// answers within seconds.
//
// While IsPing and Open_Envir run, the hour-glass shows (BusyCursor, the design's WCurs).

#include "PgConnection.h"

class TUnvFDM {
public:
    // Runs DataModuleCreate and sets UnvFDM to this instance (when none is set). A
    // KOR5100_CATALOGUE that libpq refuses throws EDatabaseError with a message that names the
    // variable (never its value); the program cannot start with it.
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

    // Connects ZConN when closed and checks that the catalogue answers; false on any error,
    // silently (the connection is then closed).
    bool IsPing();
    // Connects ZConN; false on any error, silently.
    bool Open_Envir();
    // Disconnects ZConN; closed already: nothing.
    void Close_Envir();

    // Disconnects ZConFa and gives it the catalogue parameters again, "CharacterSet=UTF8" after them.
    void SetFaParams();
    // The connection of a query-factory number (0..5); nullptr for any other number.
    PgConnection* ConnectionByIndex(int conIdx);

private:
    // Disconnects ZConN and gives it (and the other connections) the catalogue parameters; does
    // not connect. Throws as the constructor does.
    void DataModuleCreate();
    // Disconnects every connection.
    void DataModuleDestroy();
};

// The catalogue parameters every connection gets: "DriverID=PG", then the built-in values with
// every key KOR5100_CATALOGUE gives replaced or appended, keys with an empty value left out.
// Throws EDatabaseError (naming the variable, never its value) when libpq refuses the variable.
PgConnection::Parameters CatalogueParameters();

// The single instance; nullptr before it is created and after it is destroyed.
extern TUnvFDM* UnvFDM;
