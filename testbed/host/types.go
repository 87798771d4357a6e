// The host's plugin-interface types, field for field as the host sends and
// receives them over net/rpc (gob matches them by field name).
package host

type VersionType struct {
	Major int
	Minor int
	Build int
}

type Usage struct {
	Usage   string
	Options map[string]string
}

type Command struct {
	Name         string
	Alias        string
	HelpText     string
	UsageDetails Usage
}

type PluginMetadata struct {
	Name           string
	Version        VersionType
	LibraryVersion VersionType
	MinCliVersion  VersionType
	Commands       []Command
}

type QuotaFields struct {
	Guid                    string
	Name                    string
	MemoryLimit             int64
	InstanceMemoryLimit     int64
	RoutesLimit             int
	ServicesLimit           int
	NonBasicServicesAllowed bool
}

type OrganizationFields struct {
	Guid            string
	Name            string
	QuotaDefinition QuotaFields
}

// Organization embeds its fields: on the wire that is one field named
// "OrganizationFields".
type Organization struct {
	OrganizationFields
}

type SpaceFields struct {
	Guid string
	Name string
}

type Space struct {
	SpaceFields
}
