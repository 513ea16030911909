// The page has no sockets and no command line to join the board with, so the board stays off
// there; should an exchange start, it ends as one that got no answer. The page's own would go
// through the browser's fetch.
#include "game/board_client.h"

namespace {

class c_BoardUnreachable : public c_BoardTransport {
  public:
    void p_Start(const char*, const std::string&, const std::string&) override { m_started = true; }
    bool p_Answered(int& status, std::string& body) override {
        if (!m_started) return false;
        m_started = false;
        status = -1;
        body.clear();
        return true;
    }

  private:
    bool m_started = false;
};

} // namespace

c_BoardTransport* NewBoardTransport() { return new c_BoardUnreachable; }
