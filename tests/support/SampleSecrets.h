#pragma once
// The secrets of the sample databases the tests carry (tests/fixtures/sample and
// tests/fixtures/jet): test data, not secrets of anyone's bank.

namespace qeltest {

// The content key prefix the sample's pages were enciphered with.
inline constexpr char SampleKeyPrefix[] = "Q7f3pLm9Xa2Rt8Wc4Vb6Nz1Hy5Ks0Jd!";
// The database password of sample.mdb.
inline constexpr char SampleJetPassword[] = "Qa-Viewer-12";

}  // namespace qeltest
