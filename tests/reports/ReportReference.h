#pragma once

// The grouping reports as SQL statements: the master statement and one statement for every detail row, each
// sorting all the orders it reads. The program adds the detail rows up in one read of the orders instead
// (TReportGroups); the tests hold that reading to these statements.
#include "reports/ReportQuery.h"

/// Every detail row of every group in one statement, ordered by group key and then as each group's detail rows
/// are shown (largest amount first, then by title); "?" for the values of BuildWhereSQL. The group key is
/// column 0. Empty for kinds without detail rows.
QString DetailSql(const TReportChoices& choices, const QString& table);

/// The rows QueryReportData gives, read by the statements themselves: MasterSql, and DetailSql for every
/// detail row.
TReportQueryResult QueryReportDataByStatements(
    TSqliteDatabase& db, const QString& table, const TReportChoices& choices, TReportData& data);
