#pragma once

#include <QString>

class TDataModule1;

/// How the import writes a long run of batches on its own connection: fast, and in bounded memory.
///
/// While it lives, the connection keeps a page cache of bounded size. Its commits go to the write-ahead log
/// the store uses while the program runs (readers go on reading meanwhile); where the log cannot be used and
/// the connection is on the rollback journal, it keeps the journal file between commits: rewriting the file
/// in place costs much less than creating and deleting it at every commit. Once a run has added at least as many new
/// orders as half the orders the table held when it began (and a few batches in any case), BeforeBatch takes the
/// table's list and tracking-number indexes away: new orders that arrive in no particular order (several exports
/// joined, a re-sorted file) would otherwise change index pages all over the file at every commit. (A file imported
/// again adds nothing and keeps them.) Finish builds them again from the whole table in one go, for a fraction of that
/// cost. The primary key stays, so a stored order is still found and updated as before; every batch is still committed
/// on its own.
///
/// Threads: the store's.
class TBulkWrite
{
public:
    /// New orders after which the indexes go, however few orders the table holds.
    static constexpr int MinimumOrders = 2000;

    explicit TBulkWrite(TDataModule1& store);
    /// Finishes, when Finish has not been called.
    ~TBulkWrite();
    TBulkWrite(const TBulkWrite&) = delete;
    TBulkWrite& operator=(const TBulkWrite&) = delete;

    /// Between two batches, with no transaction open, after the run has added `newOrders` orders.
    void BeforeBatch(int newOrders);
    /// Builds the indexes again when they were taken away, and gives the connection back its journal and
    /// cache. False when the indexes cannot be built now (the store's LastError says why, such as a full
    /// disk): the table works without them, only slower, and the next OpenShopTable builds them.
    bool Finish();
    /// Whether the indexes are away now.
    bool IndexesSuspended() const { return FSuspended; }

private:
    TDataModule1& FStore;
    QString FTable;
    int FSwitchAt = MinimumOrders;
    int FCacheSize = 0; ///< the connection's page cache before (as "pragma cache_size" gives it)
    bool FPersistent = false; ///< on the rollback journal, whose file is kept between commits
    bool FTried = false;
    bool FSuspended = false;
    bool FFinished = false;
    bool FRestored = true;
};
