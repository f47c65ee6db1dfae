#pragma once

// Every sale the system records is completed; there is no other state to be in.
enum class SaleStatus { completed };
