#pragma once
// The fits database "fits.s3db", read-only: the connection and six queries, deviation -> grade -> limits on
// the key field ID for holes and for shafts, and the fit record that carries a chosen tolerance or fit.

#include "core/Database.h"
#include "core/VeldorConst.h"

#include <QString>

class TdmFits {
public:
    TdmFits();
    ~TdmFits(); // closes the database
    TdmFits(const TdmFits&) = delete;
    TdmFits& operator=(const TdmFits&) = delete;

    // Opens the file and the query chains of the kinds asked for; true when the connection is open. A missing
    // file gives false at once; any other failure gives false without a message.
    bool OpenFitsDatabase(const QString& DbFile, TFeaturesKinds Kinds);
    // Clears the change handlers of the deviation and grade sources and closes the connection.
    void CloseFitsDatabase();

    db::Connection conMain;
    db::Query qHoleDev, qHoleGrade, qHoleLimits;
    db::Query qShaftDev, qShaftGrade, qShaftLimits;
    db::DataSource dsHoleDev, dsHoleGrade, dsHoleLimits;
    db::DataSource dsShaftDev, dsShaftGrade, dsShaftLimits;
};

// Created and freed by the dimension editor's runner.
extern TdmFits* dmFits;
