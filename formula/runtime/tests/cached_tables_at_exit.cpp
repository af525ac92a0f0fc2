// The data center's cache still holding nested tables when the process
// exits: level-2 minutes whose order cells are tables, handed in through
// libqor_formula.so as a chart would and left there. The cache goes with the
// library's statics at exit and releases the nested tables then; run under
// ASan, that must read no freed memory.
#include <cstdio>

#include "base/table/table.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"

namespace {

constexpr int32_t kFirstTime = 1700000000;
constexpr int kRows = 3;

table_t* Minutes() {
  table_t* minutes = table_create("time:i;allorder_buy:t;avg_buy:f", kRows, "");
  for (int r = 0; r < kRows; ++r) {
    table_set_int(minutes, r, 0, kFirstTime + r * 60);
    table_t* orders = table_create("allvol:i;avgprice:i", 1, "");
    table_set_int(orders, 0, 0, 100 + r);
    table_set_int(orders, 0, 1, 1000);
    table_set_table_raw(minutes, r, 1, orders);
    table_set_float(minutes, r, 2, 10.5f);
  }
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, minutes);
  return top;
}

}  // namespace

int main() {
  using qor_formula::DataCenter;
  DataCenter::SetProxy(0);
  DataCenter* center = DataCenter::GetInstance();
  if (!center->Init()) return 1;
  qor_formula::Environment* env = qor_formula::Environment::NewInstace();
  env->SetObjects({"600000.SH"});
  env->NextObject();
  env->SetPeriod(kPeriod1Min);
  for (int r = 0; r < kRows; ++r) env->cycle_times.push_back(kFirstTime + r * 60);
  table_t* top = Minutes();
  center->SetData(1021, env->GetObj().c_str(), env->GetPeriod(), top, false, -1);
  table_destory(top);
  const qor_formula::_FieldRange allvol = center->GetSubData(*env, 1021, "allorder_buy", "allvol", 3);
  env->Release();
  if (!allvol.data || allvol.count < 1) {
    std::fprintf(stderr, "the nested tables were not cached\n");
    return 1;
  }
  return 0;
}
