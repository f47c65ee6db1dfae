#pragma once
// What a request came to, as one string a test can compare: the answer's status, or the
// sentence its failure tells the user.
#include "core/services/api_errors.h"
#include "core/services/api_service.h"

#include <QCoroTask>
#include <QString>

namespace testenv {

inline QCoro::Task<QString> outcomeOf(QCoro::Task<ApiResponse> task) {
  try {
    const ApiResponse response = co_await task;
    co_return QString::number(response.status);
  } catch (const ApiException& e) {
    co_return e.message();
  }
}

}  // namespace testenv
