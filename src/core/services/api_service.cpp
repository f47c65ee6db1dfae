#include "core/services/api_service.h"

// Placeholder until the client lands; replaced whole by its implementation.
class ApiService::Impl {};
ApiService::ApiService(std::unique_ptr<SecretStore> secrets, Options options, QObject* parent)
    : QObject(parent), m_secrets(std::move(secrets)), m_options(options) {}
ApiService::~ApiService() = default;
