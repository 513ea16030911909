// URLs split into scheme, user, password, domain, port, path, query and fragment:
//     scheme://user:password@domain:port/path?query#fragment
// Every part may be missing; missing parts take the defaults (the default scheme and port, the
// path "/", empty texts). A "?" after the "#" belongs to the fragment. The authority (scheme, user,
// domain, port) ends at the first "/", "?" or "#": what follows cannot change the host.
#pragma once

#include "runtime/object.h"

class c_Url : public Object {
  public:
    String m_defaultScheme;
    int m_defaultPort = 0;
    String m_url;
    String m_scheme;
    String m_username;
    String m_password;
    String m_domain;
    int m_port = 0;
    String m_path;
    String m_query;
    String m_fragment;

    c_Url* m_new(const String& text, const String& defaultScheme, int defaultPort);
    void p_Set2(const String& text);

    String p_Domain() const { return m_domain; }
    int p_Port() const { return m_port; }
    // The path with "?query" and "#fragment" when they are not empty.
    String p_FullPath() const;
};
