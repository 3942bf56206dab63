#pragma once

// RAII transaction: begins in the constructor (connecting when closed), rolls back in the
// destructor unless commit() ran. Nested transactions on one connection become savepoints.
//
//   Transaction tx(pg);
//   pg.execute("delete ...", {...});
//   pg.execute("insert ...", {...});
//   tx.commit();          // an exception before this line rolls everything back

#include "DbConnection.h"

class Transaction {
public:
    enum Kind { ReadWrite, Snapshot }; // Snapshot: read-only, one state for all statements
    explicit Transaction(DbConnection& connection, Kind kind = ReadWrite);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    DbConnection& m_connection;
    bool m_active = false;
    int m_level = 0; // the connection's transaction depth this object opened
};
