#pragma once
// The store's schema carries its version (PRAGMA user_version) and moves forward one step at
// a time, each step in one transaction. The four tables themselves are never altered: the
// steps only add what makes them faster or safer.

class CDbConnection;

// Highest version the steps reach.
int LatestSchemaVersion();

// Runs every step above the file's version. False when a step failed: that step is rolled
// back, the file keeps its last good version and the store keeps working without it.
bool UpgradeSchema(CDbConnection& store);
