// Package host is a stand-in for the host's plugin service: Go's own net/rpc
// server with the receiver "CliRpcCmd", answering from a State that a test
// sets, and recording the calls it receives.
package host

import (
	"errors"
	"net"
	"net/rpc"
	"strconv"
	"sync"
)

// State is what the stand-in answers. An ...Err field that is not empty makes
// that operation answer with the error instead.
type State struct {
	APIEndpoint    string
	APIEndpointErr string
	LoggedIn       bool
	LoggedInErr    string
	OrgGUID        string
	OrgName        string
	OrgErr         string
	SpaceGUID      string
	SpaceName      string
	SpaceErr       string
	Token          string // returned unchanged, e.g. "bearer abc"
	TokenErr       string
	RejectMetadata bool // SetPluginMetadata answers false
}

// DefaultState is a logged-in user with an organisation and a space targeted.
func DefaultState() State {
	return State{
		APIEndpoint: "https://api.eu-de.corvane.example",
		LoggedIn:    true,
		OrgGUID:     "org-guid-1",
		OrgName:     "my-org",
		SpaceGUID:   "space-guid-1",
		SpaceName:   "dev",
		Token:       "bearer test-token",
	}
}

// Org is GetCurrentOrg's answer (when OrgErr is empty).
func (st State) Org() Organization {
	org := Organization{OrganizationFields{Guid: st.OrgGUID, Name: st.OrgName}}
	if st.OrgGUID != "" {
		// The host fills the quota too; the plugin must skip it.
		org.QuotaDefinition = QuotaFields{
			Guid: "quota-guid-1", Name: "default",
			MemoryLimit: 10240, InstanceMemoryLimit: -1,
			RoutesLimit: 1000, ServicesLimit: -1, NonBasicServicesAllowed: true,
		}
	}
	return org
}

// Space is GetCurrentSpace's answer (when SpaceErr is empty).
func (st State) Space() Space {
	return Space{SpaceFields{Guid: st.SpaceGUID, Name: st.SpaceName}}
}

// Server is one running stand-in on 127.0.0.1:Port.
type Server struct {
	Port string

	listener net.Listener
	rpc      *rpc.Server

	mu       sync.Mutex
	state    State
	calls    []string
	metadata *PluginMetadata
	dials    int
	conns    map[net.Conn]struct{}
	closed   bool
	wg       sync.WaitGroup
}

// Start listens on a free loopback port and serves every connection.
func Start(st State) (*Server, error) {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		return nil, err
	}
	s := &Server{
		Port:     strconv.Itoa(l.Addr().(*net.TCPAddr).Port),
		listener: l,
		rpc:      rpc.NewServer(),
		state:    st,
		conns:    map[net.Conn]struct{}{},
	}
	if err := s.rpc.RegisterName("CliRpcCmd", &CliRpcCmd{s: s}); err != nil {
		l.Close()
		return nil, err
	}
	s.wg.Add(1)
	go s.accept()
	return s, nil
}

func (s *Server) accept() {
	defer s.wg.Done()
	for {
		c, err := s.listener.Accept()
		if err != nil {
			return
		}
		s.mu.Lock()
		if s.closed {
			s.mu.Unlock()
			c.Close()
			return
		}
		s.dials++
		s.conns[c] = struct{}{}
		s.wg.Add(1)
		s.mu.Unlock()
		go func() {
			defer s.wg.Done()
			s.rpc.ServeConn(c) // closes c
			s.mu.Lock()
			delete(s.conns, c)
			s.mu.Unlock()
		}()
	}
}

// Close stops listening, drops open connections and waits for them.
func (s *Server) Close() {
	s.mu.Lock()
	if s.closed {
		s.mu.Unlock()
		return
	}
	s.closed = true
	s.listener.Close()
	for c := range s.conns {
		c.Close()
	}
	s.mu.Unlock()
	s.wg.Wait()
}

// Calls lists the methods received, in order, e.g. "CliRpcCmd.ApiEndpoint".
func (s *Server) Calls() []string {
	s.mu.Lock()
	defer s.mu.Unlock()
	return append([]string(nil), s.calls...)
}

// Dials counts the connections accepted, including those that carried no
// call (the plugin's reachability check).
func (s *Server) Dials() int {
	s.mu.Lock()
	defer s.mu.Unlock()
	return s.dials
}

// Metadata is the last metadata received; false when none was.
func (s *Server) Metadata() (PluginMetadata, bool) {
	s.mu.Lock()
	defer s.mu.Unlock()
	if s.metadata == nil {
		return PluginMetadata{}, false
	}
	return *s.metadata, true
}

func (s *Server) SetState(st State) {
	s.mu.Lock()
	defer s.mu.Unlock()
	s.state = st
}

// record notes a call and returns the state to answer it from.
func (s *Server) record(method string) State {
	s.mu.Lock()
	defer s.mu.Unlock()
	s.calls = append(s.calls, "CliRpcCmd."+method)
	return s.state
}

// CliRpcCmd is the receiver the plugin calls; its exported methods are the
// host operations.
type CliRpcCmd struct{ s *Server }

func fail(text string) error {
	if text == "" {
		return nil
	}
	return errors.New(text)
}

func (c *CliRpcCmd) SetPluginMetadata(md PluginMetadata, ok *bool) error {
	st := c.s.record("SetPluginMetadata")
	c.s.mu.Lock()
	c.s.metadata = &md
	c.s.mu.Unlock()
	*ok = !st.RejectMetadata
	return nil
}

func (c *CliRpcCmd) ApiEndpoint(_ string, out *string) error {
	st := c.s.record("ApiEndpoint")
	if err := fail(st.APIEndpointErr); err != nil {
		return err
	}
	*out = st.APIEndpoint
	return nil
}

func (c *CliRpcCmd) IsLoggedIn(_ string, out *bool) error {
	st := c.s.record("IsLoggedIn")
	if err := fail(st.LoggedInErr); err != nil {
		return err
	}
	*out = st.LoggedIn
	return nil
}

func (c *CliRpcCmd) GetCurrentOrg(_ string, out *Organization) error {
	st := c.s.record("GetCurrentOrg")
	if err := fail(st.OrgErr); err != nil {
		return err
	}
	*out = st.Org()
	return nil
}

func (c *CliRpcCmd) GetCurrentSpace(_ string, out *Space) error {
	st := c.s.record("GetCurrentSpace")
	if err := fail(st.SpaceErr); err != nil {
		return err
	}
	*out = st.Space()
	return nil
}

func (c *CliRpcCmd) AccessToken(_ string, out *string) error {
	st := c.s.record("AccessToken")
	if err := fail(st.TokenErr); err != nil {
		return err
	}
	*out = st.Token
	return nil
}

// IsMinCliVersion is part of the host's interface; the plugin does not call it.
func (c *CliRpcCmd) IsMinCliVersion(_ string, out *bool) error {
	c.s.record("IsMinCliVersion")
	*out = true
	return nil
}
