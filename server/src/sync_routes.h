// The sync service of the web API: POST /api/email/register, GET /api/sync/pull, POST /api/sync/push.
#pragma once

#include <cstddef>

namespace velmora::server {

class GuardedServer;
class SyncStore;

/// `pushLimit`: the largest push body accepted, in bytes.
void registerSyncRoutes(GuardedServer& server, SyncStore& store, std::size_t pushLimit);

}  // namespace velmora::server
