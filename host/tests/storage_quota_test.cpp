/*
 * Checks the share of a volume that originStorageRatio gives one origin, for large, small and
 * unknown capacities.
 */
#include "core/base/storage_quota.h"

#include <gtest/gtest.h>

using velmora::base::kOriginStorageBytes;
using velmora::base::originStorageRatio;

TEST(StorageQuota, GivesAnOriginTheWantedBytesOfItsVolume) {
  const std::uint64_t capacity = 252ull << 30;
  EXPECT_NEAR(originStorageRatio(capacity) * static_cast<double>(capacity), static_cast<double>(kOriginStorageBytes), 1.0);
  EXPECT_GE(kOriginStorageBytes, 10ull << 30);
}

TEST(StorageQuota, ASmallVolumeMayBeUsedWholeAndAnUnknownOneKeepsTheDefault) {
  // 8 GiB is below the wanted size, so the ratio stops at 1.0. A capacity of 0 means unknown.
  EXPECT_EQ(originStorageRatio(8ull << 30), 1.0);
  EXPECT_EQ(originStorageRatio(kOriginStorageBytes), 1.0);
  EXPECT_EQ(originStorageRatio(0), -1.0);
}
