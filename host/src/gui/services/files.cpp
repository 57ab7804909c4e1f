// Files service of the running application: its path scope and its own file workers.
#include "core/files/file_service.h"
#include "gui/app/application.h"
#include "gui/services/services.h"

namespace velmora::services {

void registerFiles(app::Application& app) {
  registerFileService(app.dispatcher().registry(),
                      FileContext{app.scope(), app.workers().files, app.workers().fileHandles, kReadFileMaxBytes, {}});
}

}  // namespace velmora::services
