// A loaded scan as the experimental initial profile of the sedimentation models (the time-dependent
// analysis of moving scan sets starts each set from its first scan).
#pragma once

// The scan at position k of the scan order becomes the experimental initial profile (its fit equals its
// signal; bSkipFirstScan for k = 1); with times from w^2t its time is w^2t / (rpm 2 pi / 60)^2. Nothing
// changes for a k outside the scans.
void SetInitialProfileFromScan(int k);
void SetInitialProfileFromFirstScan();
