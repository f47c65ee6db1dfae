#pragma once
// --seed-scale: the demo shop at a real shop's size, for trying and measuring the
// application with lists that large: kScaleProducts products, kScaleCustomers
// customers, sales of kScaleSaleLines lines over a year (with their stock-out lines and
// credit balances, as the till records them), and kScaleMoneyEntries expense and
// income entries between them; --seed-scale-factor N makes every one of them N times as
// many, for a shop that has grown (the sales still over one year).

#include <QtGlobal>

namespace service {

class Database;

inline constexpr int kScaleProducts = 10'000;
inline constexpr int kScaleSaleLines = 50'000;
inline constexpr int kScaleCustomers = 2'000;
inline constexpr int kScaleMoneyEntries = 5'000;  // half expenses, half income
inline constexpr int kMaxScaleFactor = 10;

enum class ScaleSeed { Added, AlreadyThere, NoDemoShop };

// Adds the records, `factor` times the sizes above (1 to kMaxScaleFactor), to the demo
// shop (the group named "Mama Njeri Shop" whose admin is the demo user), once: a shop
// that already holds them is left as it is.
[[nodiscard]] ScaleSeed seedScale(Database& db, qint64 nowMs, int factor = 1);

}  // namespace service
