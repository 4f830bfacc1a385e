#pragma once

// The grouping reports as SQL statements: the master statement and one statement for every detail row, each
// sorting all the orders it reads. The program adds the detail rows up in one read of the orders instead
// (TReportGroups); the tests hold that reading to these statements.
#include "reports/ReportQuery.h"

class QIODevice;

/// Every detail row of every group in one statement, ordered by group key and then as each group's detail rows
/// are shown (largest amount first, then by title); "?" for the values of BuildWhereSQL. The group key is
/// column 0. Empty for kinds without detail rows.
QString DetailSql(const TReportChoices& choices, const QString& table);

/// The rows QueryReportData gives, read by the statements themselves: MasterSql, the seller's figures of each
/// group with every order's refund looked up by OrderMoney::RefundExpression, and DetailSql for every detail row.
/// Not for the item kinds.
TReportQueryResult QueryReportDataByStatements(
    TSqliteDatabase& db, const QString& table, const TReportChoices& choices, TReportData& data);

/// The datasets as the templates name them, for the golden files that hold each kind's rows: UTF-8 with a
/// byte-order mark, a header line of the master's column names and a line per master row; then, for kinds
/// with detail rows, an empty line, the detail's column names led by the master's key column where the detail
/// rows do not carry it, and a line per detail row in master order. Money with two decimals.
bool WriteDatasetCsv(const TReportData& data, TReportKind kind, QIODevice& out);
