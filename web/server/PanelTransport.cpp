// The choice of the web panel's transport.
#include "web/server/PanelTransport.h"

#include <QtGlobal>

#include "web/server/OwnPanelTransport.h"
#ifdef AEC_WEB_QT_TRANSPORT
#include "web/server/QtPanelTransport.h"
#endif

namespace web {

// Settles which transport the panel gets: the build decides whether Qt's exists, the environment
// is read on each DefaultTransport call, and MakePanelTransport falls back to the own one when
// asked for a kind the build lacks.
bool QtTransportBuilt() {
#ifdef AEC_WEB_QT_TRANSPORT
  return true;
#else
  return false;
#endif
}

TransportKind DefaultTransport() {
  const QByteArray asked = qgetenv("AEC_WEB_TRANSPORT");
  if (asked == "own" || !QtTransportBuilt()) return TransportKind::Own;
  return TransportKind::Qt;
}

std::unique_ptr<PanelTransport> MakePanelTransport(TransportKind kind) {
#ifdef AEC_WEB_QT_TRANSPORT
  if (kind == TransportKind::Qt) return std::make_unique<QtPanelTransport>();
#else
  Q_UNUSED(kind);
#endif
  return std::make_unique<OwnPanelTransport>();
}

}  // namespace web
