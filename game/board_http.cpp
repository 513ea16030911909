// The board's exchanges over the framework's own HTTP client (net/http.h).
#include "game/board_client.h"
#include "net/http.h"

namespace {

// Holds one exchange at a time: p_Start replaces the request in flight, the completion callback
// marks only that request as ended, and p_Answered hands over its status and body once.
class c_BoardHttp : public c_BoardTransport, public c_IOnHttpRequestComplete {
  public:
    void p_Start(const char* method, const std::string& url, const std::string& formBody) override {
        auto* request = (new c_HttpRequest)->m_new();
        // A later start drops the earlier request, so a completion that still arrives for it no
        // longer matches m_request and is ignored.
        gc_assign(m_request, request);
        m_ended = false;
        request->p_SetTimeLimit(TimeLimitMs);
        request->p_Open(String(method), String(url.c_str()), this);
        if (formBody.empty()) {
            request->p_Send();
        } else {
            request->p_Send2(String(formBody.c_str()), String(u"application/x-www-form-urlencoded"),
                             String(u"ascii"));
        }
    }

    bool p_Answered(int& status, std::string& body) override {
        if (!m_ended) return false;
        // Clearing the flag and the request makes each answer readable once; later calls return
        // false until a new exchange ends.
        m_ended = false;
        status = m_request->p_Status();
        m_request->p_ResponseText().ToUtf8(body);
        gc_assign(m_request, static_cast<c_HttpRequest*>(nullptr));
        return true;
    }

    // Only the exchange in flight counts.
    void p_OnHttpRequestComplete(c_HttpRequest* request) override {
        m_ended = request && request == m_request;
    }

    // Marks the request in flight for the collector, so it is not collected while it is awaited.
    void mark() override { gc_mark_q(m_request); }

  private:
    c_HttpRequest* m_request = nullptr;
    bool m_ended = false;
};

} // namespace

c_BoardTransport* NewBoardTransport() { return new c_BoardHttp; }
