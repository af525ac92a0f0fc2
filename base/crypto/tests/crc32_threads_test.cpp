/*
 * Eight threads fetch the CRC-32 instance and compute with it at once; each writes only its own
 * slot of the two vectors, so no lock is needed, and the slots are compared after the joins.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/crypto/crc32.h"

namespace {

TEST(Crc32Threads, OneInstanceMadeOnceAndReadAtOnce) {
  const unsigned char digits[] = "123456789";
  std::vector<const qor_base::CRC32*> seen(8, nullptr);
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (size_t n = 0; n < seen.size(); ++n)
    threads.emplace_back([&, n] {
      seen[n] = qor_base::CRC32::GetInstance();
      for (int i = 0; i < 2000; ++i)
        if (seen[n]->GetCRC(digits, 9) != 0xCBF43926u) ++wrong[n];
    });
  for (auto& t : threads) t.join();
  for (size_t n = 0; n < seen.size(); ++n) {
    EXPECT_EQ(seen[n], seen[0]);
    EXPECT_EQ(wrong[n], 0);
  }
}

}  // namespace
