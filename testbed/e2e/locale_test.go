// Run-time messages in the user's locale; help stays English.
package e2e

import (
	"encoding/json"
	"os"
	"path/filepath"
	"runtime"
	"strings"
	"testing"

	"cfob/testbed/harness"
	"cfob/testbed/host"
)

// locTranslation reads one translation from a catalogue's source file.
func locTranslation(t *testing.T, catalogue, id string) string {
	t.Helper()
	_, here, _, _ := runtime.Caller(0)
	data, err := os.ReadFile(filepath.Join(filepath.Dir(here), "..", "..", "i18n", "catalogues", catalogue))
	if err != nil {
		t.Fatal(err)
	}
	var entries []struct{ ID, Translation string }
	if err := json.Unmarshal(data, &entries); err != nil {
		t.Fatal(err)
	}
	for _, e := range entries {
		if e.ID == id {
			return e.Translation
		}
	}
	t.Fatalf("%s has no %q", catalogue, id)
	return ""
}

func TestMessagesFollowTheLocale(t *testing.T) {
	cases := []struct{ lang, catalogue string }{
		{"de_DE.UTF-8", "de.json"},
		{"ja_JP.UTF-8", "ja_JP.json"},
		{"zh_TW", "zh_Hant.json"},
		{"zh_TW.UTF-8", "zh_Hant.json"}, // the usual forms, with a codeset
		{"zh_CN.GB18030", "zh_Hans.json"},
	}
	for _, c := range cases {
		t.Run(c.lang, func(t *testing.T) {
			env := map[string]string{"LANG": c.lang}

			bed := harness.New(t)
			st := host.DefaultState()
			st.LoggedIn = false
			bed.Host.SetState(st)
			res := bed.RunCmd(t, harness.Cmd{Args: []string{"status"}, Env: env})
			want := locTranslation(t, c.catalogue, "Not logged in. Use 'cf login' to log in.") + "\n"
			if res.Code != 1 || res.Stdout != want {
				t.Fatalf("login failure: %+v, want %q", res, want)
			}

			bed = harness.New(t)
			bed.Service.Reply("GET", "/v3/events", 404, "nothing here")
			res = bed.RunCmd(t, harness.Cmd{Args: []string{"status"}, Env: env})
			want = strings.Replace(locTranslation(t, c.catalogue, "Failed: %s"), "%s", "Not Found", 1) + "\n"
			if res.Code != 1 || res.Stdout != "" || res.Stderr != want {
				t.Fatalf("status failure: %+v, want %q", res, want)
			}
			if strings.HasPrefix(want, "Failed: ") {
				t.Fatalf("%s keeps the English text", c.catalogue)
			}

			// Ids that no catalogue holds are shown in English.
			bed = harness.New(t)
			bed.Service.Reply("GET", "/v3/events/retention", 200, `{"LogStatus":[]}`)
			res = bed.RunCmd(t, harness.Cmd{Args: []string{"option"}, Env: env})
			if res.Code != 0 || !strings.Contains(res.Stdout, "| SpaceId | retention |") {
				t.Fatalf("untranslated headers: %+v", res)
			}
		})
	}
}
